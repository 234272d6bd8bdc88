/*
 * Installs a ManualClock fixed at 2016-03-05 08:05:09 in Asia/Shanghai as the current clock, then
 * checks that DateFormatter renders that moment for many patterns. It also checks that a moment
 * given in UTC is shown in the clock's zone and that advancing the clock moves stringNow(). The
 * previous clock is restored at the end.
 */
#include "kit/foundation/DateFormatter.h"

#include "kit/foundation/Clock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

TEST(DateFormatter, FormatsTheClockTimeInThePhonesZone) {
    const QTimeZone shanghai("Asia/Shanghai");
    auto clock =
        std::make_shared<kit::ManualClock>(QDateTime(QDate(2016, 3, 5), QTime(8, 5, 9)), shanghai);
    auto previous = kit::Clock::currentShared();
    kit::Clock::setCurrent(clock);

    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2016-03-05 08:05:09"},
        {"yyyy年MM月dd日HH:mm", "2016年03月05日08:05"},
        {"yyyy", "2016"},
        {"MM", "03"},
        {"dd", "05"},
        {"HH", "08"},
        {"mm", "05"},
        {"yyyy年M月d日", "2016年3月5日"},
        {"H:mm", "8:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(kit::DateFormatter(QString::fromUtf8(c.pattern)).stringNow(),
                  QString::fromUtf8(c.text));
    }
    // A moment given in another zone is shown in the phone's.
    const QDateTime utc(QDate(2016, 3, 5), QTime(0, 5, 9), QTimeZone::utc());
    // 00:05:09 UTC plus Shanghai's eight hours is 08:05:09.
    EXPECT_EQ(kit::DateFormatter("yyyy-MM-dd HH:mm:ss").string(utc), "2016-03-05 08:05:09");
    clock->advance(1800);
    // 1800 s is 30 minutes, so 08:05 becomes 08:35.
    EXPECT_EQ(kit::DateFormatter("HH:mm").stringNow(), "08:35");
    kit::Clock::setCurrent(previous);
}
