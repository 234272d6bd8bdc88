/*
 * Keeps a flat list of observations, each with an increasing id, a weak owner, the owner's address
 * as its removal key, a name and a callback. Adding and posting first drop entries whose owner has
 * expired. Posting takes the ids of the matching entries before calling any of them and then finds
 * each id again, so a callback that removes an observer stops its later call in this post, and one
 * it adds waits for the next post.
 */
#include "kit/foundation/NotificationCenter.h"

#include <algorithm>

namespace kit {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(std::weak_ptr<const void> owner, const QString& name,
                                     Callback callback) {
    // Dead owners are pruned here and in post, so the list does not keep growing with expired
    // entries.
    std::erase_if(m_entries, [](const Entry& e) { return e.owner.expired(); });
    const auto strong = owner.lock();
    if (!strong || !callback)
        return;
    // The raw address is kept because removeObserver gets a plain pointer, and a weak owner that
    // has expired can no longer be locked to compare.
    m_entries.push_back({m_nextId++, std::move(owner), strong.get(), name, std::move(callback)});
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
    std::erase_if(m_entries, [&](const Entry& e) {
        // An empty name matches every name of this owner.
        return e.key == owner && (name.isEmpty() || e.name == name);
    });
}

void NotificationCenter::post(const QString& name, Value object, Value userInfo) {
    std::erase_if(m_entries, [](const Entry& e) { return e.owner.expired(); });
    // Ids rather than iterators are taken, since a callback may add or erase entries and so move
    // the vector.
    std::vector<std::uint64_t> ids;
    for (const auto& e : m_entries)
        if (e.name == name)
            ids.push_back(e.id);
    const Notification notification{name, std::move(object), std::move(userInfo)};
    for (const auto id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end())
            continue; // removed by an earlier observer of this post
        // The lock keeps the owner alive until its callback returns.
        const auto owner = it->owner.lock();
        if (!owner)
            continue;
        const Callback callback = it->callback; // the entry may go away during the call
        callback(notification);
    }
}

int NotificationCenter::observerCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry& e) { return !e.owner.expired(); }));
}

} // namespace kit
