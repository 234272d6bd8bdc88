/*
 * Gives each foundation test an isolated world: SetUp swaps in a temporary data folder, a manual
 * clock and a file-backed secret store, TearDown undoes them in reverse order, and the destructor
 * checks for leftover notification observers.
 */
#include "tests/support/FoundationFixture.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "kit/foundation/Timer.h"
#include "tests/support/ScriptedServer.h"

#include <QCoreApplication>

namespace testing_support {

void FoundationFixture::SetUp() {
    // Taken first, so the destructor compares against the count from before this test made
    // anything.
    m_observersBefore = kit::NotificationCenter::defaultCenter().observerCount();
    m_folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_folder->isValid());
    // Saved before the manual clock is installed, so TearDown can put it back.
    m_previousClock = kit::Clock::currentShared();
    m_clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(m_clock);
    kit::Preferences::setDataDirectory(m_folder->path());
    kit::SecretStore::reset(kit::SecretStore::Backend::File);
}

void FoundationFixture::TearDown() {
    kit::Preferences::setDataDirectory({}); // writes pending changes while the folder exists
    kit::SecretStore::reset(kit::SecretStore::Backend::File);
    // Runs while the manual clock is still current, before the previous clock returns.
    kit::Timer::invalidateAll(*m_clock);
    kit::Clock::setCurrent(m_previousClock);
    m_clock.reset();
    m_folder.reset();
}

FoundationFixture::~FoundationFixture() {
    const auto& center = kit::NotificationCenter::defaultCenter();
    EXPECT_TRUE(pumpUntil([&] { return center.observerCount() <= m_observersBefore; }))
        << center.observerCount() - m_observersBefore
        << " observers of this test still observe notifications";
}

QString FoundationFixture::preferencesFile() const {
    return m_folder->path() + QStringLiteral("/preferences.json");
}

} // namespace testing_support
