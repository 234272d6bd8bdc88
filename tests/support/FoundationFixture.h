#pragma once

#include "kit/foundation/Clock.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing_support {

// Base fixture for tests that touch the foundation kit. Each test gets:
// - a fresh, empty data folder (the preferences file and the secret file live there; the secret
//   store always uses its file, never a desktop secret service);
// - a ManualClock installed as the current clock, starting at 2026-01-01 08:00:00 local time:
//   time stands still until the test calls clock().advance(seconds).
// TearDown writes the standard preferences out, drops the store, ends the test's run loop (every
// timer still scheduled on the test's clock is invalidated, with what it holds) and restores the
// previous clock, so nothing leaks into the next test. Once the fixture's own objects have gone
// too (its destructor), nothing the test made may still observe notifications: a leak fails the
// test that leaks. Derived fixtures that override SetUp or TearDown call these first (SetUp) and
// last (TearDown).
class FoundationFixture : public ::testing::Test {
protected:
    ~FoundationFixture() override;
    void SetUp() override;
    void TearDown() override;

    kit::ManualClock& clock() { return *m_clock; }
    QString dataDirectory() const { return m_folder->path(); }
    // The standard preferences file of this test.
    QString preferencesFile() const;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<kit::ManualClock> m_clock;
    std::shared_ptr<kit::Clock> m_previousClock;
    int m_observersBefore = 0;
};

} // namespace testing_support
