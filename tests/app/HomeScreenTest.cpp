// The status dashboard: the latest report (stored, shown, posted), the segment reveal on the kit
// timer, the range indicator, charging times, the two toggles, the appearance steps and the
// "RefreshDate" observer.

#include "tests/support/AppFixture.h"

#include "app/CarLocation.h"
#include "app/KJHomeViewController.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"

#include <QRect>

#include <optional>

namespace {

using testing_support::ScriptedResponse;

constexpr double kTick = KJHomeViewController::kRevealInterval;

// A report answer whose typedObject holds members (a JSON object's inside).
QByteArray reportAnswer(const QByteArray& members) {
    return R"({"resultTypper":{"objectType":3,"typedObject":{)" + members + "}}}";
}
kit::Value report(const QByteArray& members) {
    return kit::Value::fromJson(reportAnswer(members));
}

class HomeScreenTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        kit::NotificationCenter::defaultCenter().addObserver(
            m_observer, QStringLiteral("UpdateCarlocation"), [this](const kit::Notification& n) {
                m_locations.push_back(CarLocation::from(n.object));
            });
        kit::NotificationCenter::defaultCenter().addObserver(
            m_observer, QStringLiteral("UpdateTime"),
            [this](const kit::Notification& n) { m_times.push_back(n.object); });
    }

    // A loaded dashboard. Without a stored "autoID" its first request is never sent.
    std::shared_ptr<KJHomeViewController> loadHome() {
        auto home = instantiate<KJHomeViewController>(QStringLiteral("KJHomeViewController"));
        EXPECT_TRUE(home);
        home->view()->resize(320, 367);
        return home;
    }

    // Hands an answer to the dashboard and lets the reveal and the indicator run to their end.
    static void answer(KJHomeViewController& home, const kit::Value& value) {
        home.requestByAutoIDRequestFinish(value);
    }

    static int shownSegments(KJHomeViewController& home) {
        int shown = 0;
        for (int k = 1; k <= KJHomeViewController::kSegmentCount; ++k)
            shown += !home.img(k)->isHidden();
        return shown;
    }
    // Whether the shown segments are exactly the first count, by tag.
    static bool firstSegmentsShown(KJHomeViewController& home, int count) {
        for (int k = 0; k < KJHomeViewController::kSegmentCount; ++k) {
            QWidget* segment =
                kit::viewWithTag(home.view(), KJHomeViewController::kFirstSegmentTag + k);
            if (!segment || segment->isHidden() != (k >= count))
                return false;
        }
        return true;
    }

    static kit::Button* button(KJHomeViewController& home, int tag) {
        return kit::viewWithTag<kit::Button>(home.view(), tag);
    }

    std::shared_ptr<int> m_observer = std::make_shared<int>();
    std::vector<std::shared_ptr<const CarLocation>> m_locations;
    std::vector<kit::Value> m_times;
};

// The request goes out at load for the stored vehicle, and again for the vehicle that
// "RefreshDate" names.
TEST_F(HomeScreenTest, LoadAndRefreshAskForTheLatestReport) {
    const QByteArray path = servicePath("queryLatestSummaryReportByAutoId.do");
    server().on(path,
                ScriptedResponse::json(reportAnswer(R"("acOFFMileLeft":120,"currentSOC":"100")")));
    KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
    auto home = loadHome();
    EXPECT_EQ(home->detailDic(), kit::Value(kit::Dictionary()));
    EXPECT_EQ(home->distanceLeft()->font().pixelSize(), 18);
    EXPECT_TRUE(home->distanceLeft()->font().bold());
    ASSERT_TRUE(home->imageView());
    EXPECT_EQ(home->imageView()->geometry(), QRect(11, 63, 16, 16));
    EXPECT_TRUE(home->imageView()->isHidden());
    EXPECT_EQ(home->imageView()->gifName(), QStringLiteral("climate_flas.gif"));

    ASSERT_TRUE(waitUntil([&] { return home->distanceLeft()->text() == QStringLiteral("120"); }));
    ASSERT_EQ(server().requestCount(), 1);
    EXPECT_EQ(server().lastRequest().method, "GET");
    EXPECT_EQ(server().lastRequest().queryValue("vehicleCtxtInfo.autoID"), "2001");

    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), "2002");
    ASSERT_TRUE(waitUntil([&] { return server().requestCount() == 2; }));
    EXPECT_EQ(server().lastRequest().path, path);
    EXPECT_EQ(server().lastRequest().queryValue("vehicleCtxtInfo.autoID"), "2002");
    EXPECT_EQ(home->autoRequest()->vehicleCtxtInfo_autoID(), kit::Value("2002"));
}

// socSum for each raw state of charge, and the segments appearing one per tick from tag 200
// on; the tick after the last one ends the reveal.
TEST_F(HomeScreenTest, SegmentReveal) {
    struct Case {
        std::optional<const char*> raw; // as the report's "currentSOC"; none: absent
        qint32 socSum;
        int shown;
    };
    const Case cases[] = {
        {R"("255")", 1, 1},   {R"("65535")", 1, 1}, {R"("0")", 1, 1},  {std::nullopt, 1, 1},
        {"1", 1, 1},          {"16", 1, 1},         {"33", 1, 1},      {"34", 2, 2},
        {"100", 6, 6},        {"183", 10, 10},      {"184", 11, 11},   {"199", 11, 11},
        {R"("200")", 12, 12}, {"250", 15, 12},      {"254", 15, 12},   {"256", 15, 12},
        {"-20", -1, 0},       {R"("abc")", 1, 1},   {R"("2a")", 1, 1}, {"65535", 1, 1},
    };
    auto home = loadHome();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.value_or("absent"));
        const QByteArray members =
            c.raw ? QByteArray(R"("currentSOC":)") + *c.raw : QByteArray(R"("other":1)");
        answer(*home, report(members));
        EXPECT_EQ(home->socSum(), c.socSum);
        EXPECT_EQ(shownSegments(*home), 0);
        EXPECT_TRUE(home->isRevealRunning());

        clock().advance(kTick / 2);
        for (int tick = 1; tick <= c.shown; ++tick) {
            clock().advance(kTick);
            EXPECT_TRUE(firstSegmentsShown(*home, tick)) << "after tick " << tick;
        }
        EXPECT_TRUE(home->isRevealRunning() || c.shown == 0);
        clock().advance(kTick);
        EXPECT_FALSE(home->isRevealRunning());
        EXPECT_EQ(home->num(), 0);
        EXPECT_TRUE(firstSegmentsShown(*home, c.shown));
        clock().advance(1);
        EXPECT_TRUE(firstSegmentsShown(*home, c.shown));
    }
    // Stored as the text the report gives, "(null)" for an absent field, without a write-through.
    EXPECT_EQ(kit::Preferences::standard().object(KJPreferenceKey::soc), kit::Value("65535"));
    home->showSOCImg(kit::Value());
    EXPECT_EQ(kit::Preferences::standard().object(KJPreferenceKey::soc), kit::Value("255"));
    EXPECT_EQ(home->socSum(), 1);
    answer(*home, report(R"("other":1)"));
    EXPECT_EQ(kit::Preferences::standard().object(KJPreferenceKey::soc), kit::Value("(null)"));
}

// Every segment takes the colour of the battery's level, whichever place it has.
TEST_F(HomeScreenTest, SegmentsShowTheLevelsColour) {
    const std::pair<const char*, const char*> cases[] = {
        {"20", "home_soc_low.png"},   {"49", "home_soc_low.png"},
        {"50", "home_soc_mid.png"},   {"83", "home_soc_mid.png"},
        {"84", "home_soc_high.png"},  {R"("200")", "home_soc_high.png"},
        {"250", "home_soc_high.png"}, {R"("255")", "home_soc_low.png"},
        {"-20", "home_soc_low.png"},
    };
    auto home = loadHome();
    for (const auto& [raw, image] : cases) {
        SCOPED_TRACE(raw);
        answer(*home, report(QByteArray(R"("currentSOC":)") + raw));
        clock().advance(kTick / 2 + KJHomeViewController::kSegmentCount * kTick);
        for (int k = 1; k <= KJHomeViewController::kSegmentCount; ++k)
            EXPECT_EQ(home->img(k)->imageName(), QString::fromLatin1(image)) << "img" << k;
    }
}

// A second answer during a reveal starts it again from the first segment at the normal pace;
// "RefreshDate" stops it at its next tick, before the new answer arrives.
TEST_F(HomeScreenTest, RevealRestartsAndStops) {
    auto home = loadHome();
    answer(*home, report(R"("currentSOC":"200")"));
    clock().advance(kTick / 2 + 5 * kTick);
    EXPECT_TRUE(firstSegmentsShown(*home, 5));

    answer(*home, report(R"("currentSOC":"200")"));
    EXPECT_EQ(shownSegments(*home), 0);
    clock().advance(kTick / 2);
    EXPECT_EQ(shownSegments(*home), 0);
    clock().advance(kTick);
    EXPECT_TRUE(firstSegmentsShown(*home, 1));
    clock().advance(2 * kTick);
    EXPECT_TRUE(firstSegmentsShown(*home, 3));

    server().on(servicePath("queryLatestSummaryReportByAutoId.do"),
                ScriptedResponse::delayed(std::chrono::milliseconds(200),
                                          reportAnswer(R"("currentSOC":"100")")));
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), 2001);
    EXPECT_EQ(home->num(), -1);
    clock().advance(kTick);
    EXPECT_FALSE(home->isRevealRunning());
    EXPECT_TRUE(firstSegmentsShown(*home, 3));
    EXPECT_EQ(home->detailDic()["currentSOC"], kit::Value("200")); // the new answer is not here yet

    ASSERT_TRUE(waitUntil([&] { return home->socSum() == 6; }));
    clock().advance(kTick / 2 + 6 * kTick);
    EXPECT_TRUE(firstSegmentsShown(*home, 6));
}

// Appearing empties the picture and stops a reveal; disappearing stops it and keeps what shows.
TEST_F(HomeScreenTest, AppearanceSteps) {
    auto home = loadHome();
    answer(*home, report(R"("currentSOC":"200")"));
    clock().advance(kTick / 2 + 4 * kTick);
    home->viewWillDisappear(kit::Animated::No);
    EXPECT_FALSE(home->isRevealRunning());
    EXPECT_EQ(home->num(), 0);
    clock().advance(1);
    EXPECT_TRUE(firstSegmentsShown(*home, 4));

    answer(*home, report(R"("currentSOC":"200")"));
    clock().advance(kTick / 2 + 2 * kTick);
    home->viewWillAppear(kit::Animated::No);
    EXPECT_FALSE(home->isRevealRunning());
    EXPECT_EQ(shownSegments(*home), 0);
    clock().advance(1);
    EXPECT_EQ(shownSegments(*home), 0);
}

// The answer shows "acOFFMileLeft", "0" for every value from 65535 up and for 0 or less; the
// toggle shows either range with only 65535 itself meaning none. The indicator starts at x 67
// and slides to v × 185 / 255 + 60 − 10, ranges of 200 and more as 255.
TEST_F(HomeScreenTest, RangeAndIndicator) {
    struct Case {
        const char* range;  // "acOFFMileLeft" (JSON), answer path
        const char* shown;  // by the answer
        const char* toggle; // by a climate tap that turns the toggle off again
        int indicatorX;     // after the answer
    };
    const Case cases[] = {
        {"150", "150", "150", 159},
        {R"("199")", "199", "199", 194},
        {"200", "200", "200", 235},
        {"65534", "65534", "65534", 235},
        {"65535", "0", "0", 50},
        {"70000", "0", "70000", 50},
        {"0", "0", "0", 50},
        {"-4", "0", "0", 50},
        {R"("12.5")", "12.5", "12.5", 59},
        {"null", "0", "0", 50},
    };
    auto home = loadHome();
    kit::Button* climate = button(*home, KJHomeViewController::kClimateToggleTag);
    ASSERT_TRUE(climate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        answer(*home, report(QByteArray(R"("acOFFMileLeft":)") + c.range));
        EXPECT_EQ(home->distanceLeft()->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(home->anitionImg()->geometry(), QRect(67, 49, 16, 43));
        clock().advance(KJHomeViewController::kRangeAnimationDuration);
        EXPECT_EQ(home->anitionImg()->geometry(), QRect(c.indicatorX, 49, 11, 43));

        climate->tap(); // on: no "acONMileLeft" in the report
        EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("0"));
        climate->tap(); // off again
        EXPECT_EQ(home->distanceLeft()->text(), QString::fromLatin1(c.toggle));
        clock().advance(3);
    }
}

// The indicator never passes the right edge of the range track.
TEST_F(HomeScreenTest, IndicatorStopsAtTheTrackEnd) {
    auto home = loadHome();
    home->losePathImageView()->setGeometry(50, 49, 120, 43);
    home->animation(255);
    clock().advance(KJHomeViewController::kRangeAnimationDuration);
    EXPECT_EQ(home->anitionImg()->geometry(), QRect(160, 49, 11, 43));
}

// Hours and minutes of the slow time, or of the fast one while the charge-time toggle is
// selected; 0 and values from 65535 up mean none.
TEST_F(HomeScreenTest, ChargingTime) {
    struct Case {
        const char* minutes;
        const char* hours;
        const char* rest;
    };
    const Case cases[] = {
        {"125", "2", "5"},   {"65534", "1092", "14"}, {"0", "0", "0"},     {"65535", "0", "0"},
        {"-3", "0", "0"},    {"60", "1", "0"},        {"1", "0", "1"},     {R"("125")", "2", "5"},
        {"70000", "0", "0"}, {"null", "0", "0"},      {"59.9", "0", "59"},
    };
    auto home = loadHome();
    kit::Button* toggle = button(*home, KJHomeViewController::kChargeTimeToggleTag);
    ASSERT_EQ(toggle, home->changeButton());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        answer(*home, report(QByteArray(R"("slowChargingTimeLeft":)") + c.minutes +
                             R"(,"fastChargingTimeLeft":30)"));
        EXPECT_EQ(home->hourLeft()->text(), QString::fromLatin1(c.hours));
        EXPECT_EQ(home->minLeft()->text(), QString::fromLatin1(c.rest));

        toggle->tap(); // fast
        EXPECT_TRUE(toggle->isSelected());
        EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("0"));
        EXPECT_EQ(home->minLeft()->text(), QStringLiteral("30"));
        answer(*home, report(QByteArray(R"("fastChargingTimeLeft":)") + c.minutes));
        EXPECT_EQ(home->hourLeft()->text(), QString::fromLatin1(c.hours));
        EXPECT_EQ(home->minLeft()->text(), QString::fromLatin1(c.rest));
        toggle->tap(); // slow again: the last report has none
        EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("0"));
        EXPECT_EQ(home->minLeft()->text(), QStringLiteral("0"));
    }
}

// The climate toggle shows the range with air conditioning and the animated picture; a new
// answer shows the state without it and the toggle's off picture, while the toggle stays
// selected, so the next tap turns it off.
TEST_F(HomeScreenTest, ClimateToggleAcrossANewAnswer) {
    auto home = loadHome();
    kit::Button* climate = button(*home, KJHomeViewController::kClimateToggleTag);
    const auto climateImage = [&] { return climate->image().cacheKey(); };
    const qint64 on = kit::imageNamed(QStringLiteral("home_climate_on.png")).cacheKey();
    const qint64 off = kit::imageNamed(QStringLiteral("home_climate_off.png")).cacheKey();
    const kit::Value first = report(R"("acOFFMileLeft":120,"acONMileLeft":95,"currentSOC":"100")");
    answer(*home, first);
    clock().advance(3);

    climate->tap();
    EXPECT_TRUE(climate->isSelected());
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("95"));
    EXPECT_FALSE(home->imageView()->isHidden());
    EXPECT_TRUE(home->climateImg()->isHidden());
    EXPECT_EQ(climateImage(), on);
    EXPECT_EQ(shownSegments(*home), 0); // drawn anew
    clock().advance(kTick / 2 + 6 * kTick);
    EXPECT_TRUE(firstSegmentsShown(*home, 6));

    answer(*home, report(R"("acOFFMileLeft":130,"acONMileLeft":99)"));
    EXPECT_TRUE(climate->isSelected());
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("130"));
    EXPECT_TRUE(home->imageView()->isHidden());
    EXPECT_FALSE(home->climateImg()->isHidden());
    EXPECT_EQ(climateImage(), off);

    climate->tap();
    EXPECT_FALSE(climate->isSelected());
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("130"));
    EXPECT_TRUE(home->imageView()->isHidden());
    EXPECT_EQ(climateImage(), off);

    // The charge-time toggle tapped last: a new answer leaves the climate toggle's picture.
    climate->tap();
    button(*home, KJHomeViewController::kChargeTimeToggleTag)->tap();
    answer(*home, first);
    EXPECT_EQ(climateImage(), on);
}

// The state images, the stored keys and the two notifications of one answer.
TEST_F(HomeScreenTest, ReportIsShownStoredAndPosted) {
    struct Case {
        const char* plug;
        const char* step;
        const char* plugImage;
        const char* stepImage;
    };
    const Case cases[] = {
        {"0", "0", "home_charge_off", "home_flash_off"},
        {"1", "1", "home_charge_off", "home_flash_on"},
        {"2", "2", "home_charge_on", "home_flash_on"},
        {R"("3")", "3", "home_charge_on", "home_flash_off"},
        {"-1", R"("2")", "home_charge_on", "home_flash_on"},
    };
    auto home = loadHome();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plug);
        answer(*home, report(QByteArray(R"("chargePluginStatus":)") + c.plug +
                             R"(,"chargingStep":)" + c.step));
        EXPECT_EQ(home->chargePluginStatusImg()->imageName(), QString::fromLatin1(c.plugImage));
        EXPECT_EQ(home->chargingStepImg()->imageName(), QString::fromLatin1(c.stepImage));
        EXPECT_EQ(stored(KJPreferenceKey::chargingStep),
                  kit::Value::fromJson(QByteArray("[") + c.step + "]").at(0));
    }

    m_locations.clear();
    m_times.clear();
    answer(*home, report(R"("latitude":22.543096,"longitude":"114.057865","bmsCopyright":7,)"
                         R"("airControllerStatus":1,"hotMrgModeState":"0","connectType":3,)"
                         R"("uploadTime":"2026-01-01 07:58:00")"));
    EXPECT_EQ(stored(KJPreferenceKey::lat), kit::Value(22.543096));
    EXPECT_EQ(stored(KJPreferenceKey::lon), kit::Value("114.057865"));
    EXPECT_EQ(stored(KJPreferenceKey::cpright), kit::Value(7));
    EXPECT_EQ(stored(KJPreferenceKey::airControllerStatus), kit::Value(1));
    EXPECT_EQ(stored(KJPreferenceKey::hotMrgModeState), kit::Value("0"));
    EXPECT_EQ(stored(KJPreferenceKey::chargingStep), kit::Value("2")); // absent: kept
    EXPECT_EQ(home->chargingStepImg()->imageName(), QStringLiteral("home_flash_off"));
    EXPECT_EQ(stored(KJPreferenceKey::connectType), kit::Value("3"));
    ASSERT_EQ(m_locations.size(), 1u);
    ASSERT_TRUE(m_locations[0]);
    EXPECT_FLOAT_EQ(float(m_locations[0]->latitude()), 22.543096f);
    EXPECT_FLOAT_EQ(float(m_locations[0]->longitude()), 114.057865f);
    ASSERT_EQ(m_times.size(), 1u);
    EXPECT_EQ(m_times[0], kit::Value("2026-01-01 07:58:00"));
    // What the file holds is what other screens read after a restart.
    kit::Preferences::setDataDirectory(dataDirectory());
    EXPECT_EQ(stored(KJPreferenceKey::connectType), kit::Value("3"));
}

// An answer that is not JSON (or has no report inside) reads as a report without fields; a JSON
// null reads as an absent field.
TEST_F(HomeScreenTest, AnswerWithoutAReport) {
    const kit::Value answers[] = {
        kit::Value(),
        kit::Value::fromJson(R"({"resultTypper":{"typedObject":[1,2]}})"),
        kit::Value::fromJson(R"({"resultTypper":"x"})"),
        report(R"("latitude":null,"longitude":null,"bmsCopyright":null,"chargingStep":null,)"
               R"("airControllerStatus":null,"currentSOC":null,"uploadTime":null)"),
    };
    auto home = loadHome();
    for (const kit::Value& value : answers) {
        SCOPED_TRACE(value.description().toStdString());
        answer(*home,
               report(R"("latitude":1.5,"longitude":2.5,"bmsCopyright":"c","chargingStep":1,)"
                      R"("airControllerStatus":"1","hotMrgModeState":1,"chargePluginStatus":2,)"
                      R"("acOFFMileLeft":100,"slowChargingTimeLeft":90,"currentSOC":"200")"));
        m_locations.clear();
        m_times.clear();

        answer(*home, value);
        EXPECT_TRUE(stored(KJPreferenceKey::lat).isNothing());
        EXPECT_TRUE(stored(KJPreferenceKey::lon).isNothing());
        EXPECT_TRUE(stored(KJPreferenceKey::cpright).isNothing());
        EXPECT_EQ(stored(KJPreferenceKey::chargingStep), kit::Value(1));
        EXPECT_EQ(stored(KJPreferenceKey::airControllerStatus), kit::Value("1"));
        EXPECT_EQ(stored(KJPreferenceKey::hotMrgModeState), kit::Value(1));
        const kit::Value connectType = stored(KJPreferenceKey::connectType);
        EXPECT_TRUE(connectType == kit::Value("(null)") || connectType == kit::Value("<null>"));
        EXPECT_EQ(home->chargePluginStatusImg()->imageName(), QStringLiteral("home_charge_off"));
        EXPECT_EQ(home->chargingStepImg()->imageName(), QStringLiteral("home_flash_off"));
        EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("0"));
        EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("0"));
        EXPECT_EQ(home->minLeft()->text(), QStringLiteral("0"));
        EXPECT_EQ(home->socSum(), 1);
        ASSERT_EQ(m_locations.size(), 1u);
        EXPECT_EQ(m_locations[0]->latitude(), 0.0);
        EXPECT_EQ(m_locations[0]->longitude(), 0.0);
        ASSERT_EQ(m_times.size(), 1u);
        EXPECT_TRUE(m_times[0].isNothing() || m_times[0].isNull());
        clock().advance(3);
        EXPECT_EQ(shownSegments(*home), 1);
    }

    // Through the wire: a body that is not JSON.
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("9"), KJPreferenceKey::connectType);
    server().on(servicePath("queryLatestSummaryReportByAutoId.do"),
                ScriptedResponse::text("Service Unavailable"));
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), 2001);
    ASSERT_TRUE(
        waitUntil([&] { return stored(KJPreferenceKey::connectType) == kit::Value("(null)"); }));
    EXPECT_TRUE(alerts().empty());
}

// A transfer failure changes nothing on the screen; the dispatcher's alert is the only sign.
TEST_F(HomeScreenTest, TransferFailureChangesNothing) {
    auto home = loadHome();
    answer(*home, report(R"("acOFFMileLeft":120)"));
    server().on(servicePath("queryLatestSummaryReportByAutoId.do"),
                ScriptedResponse::json("{}", 500));
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), 2001);
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("120"));
}

// Once the dashboard is gone, neither "RefreshDate" nor an answer still on its way reaches it.
// An answer keeps its dashboard until it has run, so what the answer stores is never lost; once
// nothing holds the dashboard, notifications no longer reach it.
TEST_F(HomeScreenTest, AnswerOutlivesTheDashboardThenNothingReachesIt) {
    const QByteArray path = servicePath("queryLatestSummaryReportByAutoId.do");
    server().on(path, ScriptedResponse::delayed(std::chrono::milliseconds(200),
                                                reportAnswer(R"("connectType":1)")));
    auto home = loadHome();
    std::weak_ptr<KJHomeViewController> weak = home;
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), 2001);
    ASSERT_TRUE(waitUntil([&] { return server().requestCount() == 1; }));

    home.reset();
    EXPECT_FALSE(weak.expired()); // the outstanding answer holds its screen

    server().releaseDelays();
    ASSERT_TRUE(waitUntil([&] { return stored(KJPreferenceKey::connectType) == kit::Value("1"); }));
    clock().advance(13 * kTick + kTick / 2); // the reveal the answer started runs out
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));

    // A live dashboard would send its request as the notification is delivered.
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshDate"), 2001);
    EXPECT_TRUE(testing_support::engineIdle());
    EXPECT_EQ(server().requestCount(), 1);
}

} // namespace
