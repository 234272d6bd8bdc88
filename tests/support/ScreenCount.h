#pragma once

// The screens a test leaves alive. A fixture counts the live screens when its test begins and
// checks at its teardown, once the test's run loop has ended, that every screen made since has
// gone: a leak fails the test that leaks, not a later one that meets the screen's timers, its
// observers or its answers. Header only: the targets that use it link the kit's ui.

#include "kit/ui/ViewController.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <typeinfo>

namespace testing_support {

class ScreenCount {
public:
    ScreenCount() : m_before(kit::ViewController::live().size()) {}

    // Runs the event loop until no screen made since the count is alive (with a watchdog).
    ::testing::AssertionResult allEnded() const {
        const auto& live = kit::ViewController::live();
        if (pumpUntil([&] { return live.size() <= m_before; }))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        failure << live.size() - m_before << " screens of this test are still alive:";
        for (std::size_t i = m_before; i < live.size(); ++i)
            failure << ' ' << typeid(*live[i]).name();
        return failure;
    }

private:
    std::size_t m_before;
};

} // namespace testing_support
