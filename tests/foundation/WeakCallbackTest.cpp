#include "kit/foundation/WeakCallback.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace {

// An owner whose members record how they were called.
struct Owner {
    void record(int tag, const QString& text, int index) {
        calls.push_back(QStringLiteral("%1 %2 %3").arg(tag).arg(text).arg(index));
    }
    void answer(const QString& text) { calls.push_back(text); }
    // Lets go of the last outside reference to this owner, then uses the owner.
    void releaseHolder() {
        holder->reset();
        calls.push_back(QStringLiteral("still here"));
        *aliveAfterRelease = !self.expired();
    }
    std::vector<QString> calls;
    std::shared_ptr<Owner>* holder = nullptr;
    std::weak_ptr<Owner> self;
    bool* aliveAfterRelease = nullptr;
};

} // namespace

TEST(WeakCallbackTest, WeakCallbackNeverKeepsItsOwnerAndNeverReachesAReleasedOne) {
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weak = owner;
    std::function<void(const QString&)> callback = kit::weakCallback(weak, &Owner::answer);

    callback(QStringLiteral("first"));
    EXPECT_EQ(owner->calls, std::vector<QString>{QStringLiteral("first")});

    owner.reset();
    EXPECT_TRUE(weak.expired());        // the callback held nothing
    callback(QStringLiteral("second")); // reaches nothing, and does not crash
}

TEST(WeakCallbackTest, KeepingCallbackKeepsItsOwnerUntilItIsReleased) {
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weak = owner;
    auto callback = std::make_unique<std::function<void(const QString&)>>(
        kit::keepingCallback(owner, &Owner::answer));

    owner.reset();
    ASSERT_FALSE(weak.expired());
    (*callback)(QStringLiteral("answer"));
    EXPECT_EQ(weak.lock()->calls, std::vector<QString>{QStringLiteral("answer")});

    callback.reset();
    EXPECT_TRUE(weak.expired());
}

// Bound arguments come first, then the caller's, for both kinds and for a plain callable.
TEST(WeakCallbackTest, BoundArgumentsComeBeforeTheCallers) {
    auto owner = std::make_shared<Owner>();
    const QString bound = QStringLiteral("sender");
    std::function<void(int)> weakOne =
        kit::weakCallback(std::weak_ptr<Owner>(owner), &Owner::record, 7, bound);
    std::function<void(int)> keepingOne = kit::keepingCallback(owner, &Owner::record, 8, bound);
    std::function<void(const QString&, int)> oneBound =
        kit::weakCallback(std::weak_ptr<Owner>(owner), &Owner::record, 9);
    std::function<void(int)> lambda = kit::weakCallback(
        std::weak_ptr<Owner>(owner),
        [](Owner* self, int tag, int index) { self->record(tag, QStringLiteral("lambda"), index); },
        10);

    weakOne(1);
    keepingOne(2);
    oneBound(QStringLiteral("caller"), 3);
    lambda(4);
    EXPECT_EQ(owner->calls,
              (std::vector<QString>{"7 sender 1", "8 sender 2", "9 caller 3", "10 lambda 4"}));
}

// While a weak callback runs, its owner stays alive even when the callback lets go of the last
// outside reference; afterwards the owner goes.
TEST(WeakCallbackTest, OwnerOutlivesAWeakCallbackThatReleasesIt) {
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weak = owner;
    bool aliveAfterRelease = false;
    owner->holder = &owner;
    owner->self = weak;
    owner->aliveAfterRelease = &aliveAfterRelease;
    auto callback = kit::weakCallback(weak, &Owner::releaseHolder);

    callback();
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(weak.expired());
}
