#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace kit {

// The two ways a callback reaches an object that may go away while the callback waits.
//
// weakCallback: for controls, notifications, alerts and other events that may come at any time.
// It never keeps its owner alive and does nothing once the owner is gone; while it runs, the
// owner is held so that the callback may release the last outside reference safely.
//
// keepingCallback: for answers to a request. It holds its owner until the callback has been
// released (an operation releases both of its handlers once one has run), so work an answer
// handler does (store writes, notifications) is never lost because its screen left the stack.
//
// Both take a member function (or any callable taking the owner's pointer first) and optional
// bound arguments placed before the ones the caller passes:
//     weakCallback(weakSelf, &Screen::btnClick, button)      // called as f()
//     keepingCallback(self, &Screen::requestFinish)           // called as f(answer)
template <class T, class F, class... Bound>
auto weakCallback(std::weak_ptr<T> owner, F&& f, Bound&&... bound) {
    return [owner = std::move(owner), f = std::forward<F>(f),
            ... bound = std::forward<Bound>(bound)](auto&&... args) {
        if (auto self = owner.lock())
            std::invoke(f, self.get(), bound..., std::forward<decltype(args)>(args)...);
    };
}

template <class T, class F, class... Bound>
auto keepingCallback(std::shared_ptr<T> owner, F&& f, Bound&&... bound) {
    return [owner = std::move(owner), f = std::forward<F>(f),
            ... bound = std::forward<Bound>(bound)](auto&&... args) {
        if (owner)
            std::invoke(f, owner.get(), bound..., std::forward<decltype(args)>(args)...);
    };
}

} // namespace kit
