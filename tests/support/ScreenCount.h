#pragma once

// The screens a test leaves alive. A fixture counts the live screens when its test begins and
// checks at its teardown, once the test's run loop has ended, that every screen made since has
// gone: a leak fails the test that leaks, not a later one that meets the screen's timers, its
// observers or its answers. Header only: the targets that use it link the kit's ui.

#include "kit/ui/ViewController.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

namespace testing_support {

class ScreenCount {
public:
    ScreenCount() : m_before(kit::ViewController::liveCount()) {}

    // Runs the event loop until no screen made since the count is alive (with a watchdog).
    ::testing::AssertionResult allEnded() const {
        if (pumpUntil([this] { return kit::ViewController::liveCount() <= m_before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << kit::ViewController::liveCount() - m_before
                                             << " screens of this test are still alive";
    }

private:
    int m_before;
};

} // namespace testing_support
