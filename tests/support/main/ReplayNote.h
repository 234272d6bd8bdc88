#pragma once

// A listener that, when a run with shuffled tests fails, prints the command that replays the
// same order: the shard (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) and the seed of the order.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

class ReplayNote : public ::testing::EmptyTestEventListener {
public:
    explicit ReplayNote(const char* program) : m_program(program) {}

    void OnTestIterationEnd(const ::testing::UnitTest& unit, int) override {
        if (unit.Passed() || !GTEST_FLAG_GET(shuffle))
            return;
        std::string command;
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
            if (const char* value = std::getenv(name))
                command += std::string(name) + "=" + value + " ";
        command += m_program +
                   " --gtest_shuffle --gtest_random_seed=" + std::to_string(unit.random_seed());
        std::printf("Replay this order: %s\n", command.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_program;
};

// Installs the note on GoogleTest's listeners (after InitGoogleTest).
inline void addReplayNote(const char* program) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReplayNote(program));
}

} // namespace testing_support
