#pragma once

#include "kit/foundation/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

struct Notification {
    QString name;
    Value object;
    Value userInfo;
};

// Notifications by name between screens. Observers are held weakly: a callback runs only while
// its owner is alive, and never after; the owner is kept alive for the duration of its call.
// Main thread only; delivery is synchronous, in the order the observers were added. An observer
// removed while a notification is delivered is not called for it; one added meanwhile is called
// from the next post on.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    using Callback = std::function<void(const Notification&)>;

    // Observes name from any sender for as long as owner lives.
    void addObserver(std::weak_ptr<const void> owner, const QString& name, Callback callback);
    // Removes every observation of owner (of one name when name is given).
    void removeObserver(const void* owner, const QString& name = {});

    void post(const QString& name, Value object = {}, Value userInfo = {});

    // How many observations have an owner that is still alive.
    int observerCount() const;

private:
    struct Entry {
        std::uint64_t id;
        std::weak_ptr<const void> owner;
        const void* key;
        QString name;
        Callback callback;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_nextId = 1;
};

} // namespace kit
