/*
 * Tests NotificationCenter. Observers are registered with an owner and a name, and a post reaches
 * each observer of that name in registration order. Owners are held weakly, so an observer whose
 * owner is gone is skipped. A removal made during delivery takes effect at once, and removal can
 * be limited to one name.
 */
#include "kit/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kit::Notification;
using kit::NotificationCenter;

namespace {

// An observer owner whose vector lets a callback touch the owner's memory.
struct Screen {
    std::vector<QString> seen;
};

} // namespace

TEST(NotificationCenter, DeliversByNameFromAnySenderInOrder) {
    NotificationCenter center;
    auto first = std::make_shared<Screen>();
    auto second = std::make_shared<Screen>();
    std::vector<QString> order;
    center.addObserver(first, "RefreshDate", [&](const Notification& n) {
        order.push_back("first " + n.object.description());
    });
    center.addObserver(second, "RefreshDate", [&](const Notification& n) {
        order.push_back("second " + n.object.description());
    });
    // This observer is registered for another name, so posting RefreshDate must not call it.
    center.addObserver(second, "UpdateTime", [&](const Notification&) { order.push_back("time"); });
    center.post("RefreshDate", 42);
    // The 42 passed to post arrives as the notification's object, and its description reads "42".
    EXPECT_EQ(order, (std::vector<QString>{"first 42", "second 42"}));
}

TEST(NotificationCenter, NeverCallsAnObserverWhoseOwnerIsGone) {
    NotificationCenter center;
    int calls = 0;
    auto screen = std::make_shared<Screen>();
    center.addObserver(screen, "RefreshDate", [&, raw = screen.get()](const Notification&) {
        raw->seen.push_back("x"); // would be a use after free if called late
        ++calls;
    });
    center.post("RefreshDate");
    screen.reset();
    center.post("RefreshDate");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    NotificationCenter center;
    auto a = std::make_shared<Screen>();
    auto b = std::make_shared<Screen>();
    int bCalls = 0;
    // a is called first and removes b before the same post reaches b.
    center.addObserver(a, "N", [&](const Notification&) { center.removeObserver(b.get()); });
    center.addObserver(b, "N", [&](const Notification&) { ++bCalls; });
    center.post("N");
    EXPECT_EQ(bCalls, 0);
}

TEST(NotificationCenter, OwnerReleasedByItsOwnCallbackSurvivesTheCall) {
    NotificationCenter center;
    auto screen = std::make_shared<Screen>();
    std::weak_ptr<Screen> watch = screen;
    // The callback drops the last outside reference to its owner and then writes through the raw
    // pointer. The center must keep the owner alive for the rest of the call, and release it
    // afterwards, as watch shows.
    center.addObserver(screen, "N", [&, raw = screen.get()](const Notification&) {
        screen.reset();
        raw->seen.push_back("still here");
    });
    center.post("N");
    EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, RemoveObserverByName) {
    NotificationCenter center;
    auto screen = std::make_shared<Screen>();
    int calls = 0;
    center.addObserver(screen, "A", [&](const Notification&) { ++calls; });
    center.addObserver(screen, "B", [&](const Notification&) { ++calls; });
    // Only the registration for "A" is removed; the owner's "B" observer still fires.
    center.removeObserver(screen.get(), "A");
    center.post("A");
    center.post("B");
    EXPECT_EQ(calls, 1);
}
