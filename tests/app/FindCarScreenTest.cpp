// The find-car screens: the shared map objects, the live screen's loading, 30-second refresh and
// rebuild (fallback pin and alert, conversion, centring), the car-position notification, the
// location and heading updates, the pin views, disappearing, the demonstration twin, lifetimes,
// and screenshots of the live map in a stand-in tab container.

#include "tests/support/AppFixture.h"

#include "app/CarLocation.h"
#include "app/FindCarMap.h"
#include "app/KJContactViewController.h"
#include "app/demo/KJDemoContactViewController.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/map/CoordinateConverter.h"
#include "kit/map/LocationService.h"
#include "kit/map/MapView.h"
#include "kit/map/PinView.h"
#include "kit/map/PointAnnotation.h"
#include "kit/map/UserLocationAnnotation.h"
#include "kit/ui/Device.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include <memory>
#include <vector>

namespace {

using kit::Coordinate;
using kit::PinView;

constexpr Coordinate kFallback{39.915, 116.404};
// The phone and the car a few hundred metres apart in Shanghai, as the satellites give them.
constexpr Coordinate kPhone{31.2304, 121.4737};
constexpr Coordinate kCar{31.2329, 121.4761};

class FindCarScreenTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        FindCarMap::reset();
        kit::LocationService::setCompassHeading(0.0);
    }
    void TearDown() override {
        FindCarMap::reset();
        AppFixture::TearDown();
    }

    std::shared_ptr<KJContactViewController> loadLive() {
        auto screen =
            instantiate<KJContactViewController>(QStringLiteral("KJContactViewController"));
        EXPECT_TRUE(screen);
        screen->view();
        return screen;
    }
    std::shared_ptr<KJDemoContactViewController> loadDemo() {
        auto screen =
            instantiate<KJDemoContactViewController>(QStringLiteral("KJDemoContactViewController"));
        EXPECT_TRUE(screen);
        screen->view();
        return screen;
    }
    static void appear(kit::ViewController& screen) {
        screen.beginAppearanceTransition(true, kit::Animated::No);
        screen.endAppearanceTransition();
    }
    static void disappear(kit::ViewController& screen) {
        screen.beginAppearanceTransition(false, kit::Animated::No);
        screen.endAppearanceTransition();
    }
    static void storePosition(const kit::Value& lat, const kit::Value& lon) {
        KJUTilePrject::saveDataToUserDefaulter(lat, KJPreferenceKey::lat);
        KJUTilePrject::saveDataToUserDefaulter(lon, KJPreferenceKey::lon);
    }
    static kit::MapView* map() { return FindCarMap::sharedMapView(); }
    static Coordinate pin() { return FindCarMap::carAnnotation()->coordinate(); }
    static PinView* carPin() {
        return qobject_cast<PinView*>(map()->viewFor(FindCarMap::carAnnotation()));
    }
    // Lets a started centring end.
    void settleCentring() { clock().advance(kit::MapView::kCentringDuration); }
    static void expectAt(Coordinate got, Coordinate want, const char* what = "") {
        EXPECT_NEAR(got.latitude, want.latitude, 1e-9) << what;
        EXPECT_NEAR(got.longitude, want.longitude, 1e-9) << what;
    }
    std::vector<testing_support::RecordedAlert> noPositionAlerts() const {
        std::vector<testing_support::RecordedAlert> found;
        for (const auto& alert : alerts())
            if (alert.message == QStringLiteral("当前网络环境差，无法定位"))
                found.push_back(alert);
        return found;
    }
};

// Loading: the refresh, a new shared map view (the screen's view, the phone's position shown,
// the plain tracking mode, the screen as receiver) and a started location service.
TEST_F(FindCarScreenTest, LoadingMakesTheSharedMapServiceAndRefresh) {
    auto screen = loadLive();
    ASSERT_TRUE(map());
    EXPECT_EQ(screen->view(), map());
    EXPECT_EQ(map()->geometry(), QRect(0, 0, 320, 480));
    EXPECT_TRUE(map()->showsUserLocation());
    EXPECT_EQ(map()->userTrackingMode(), kit::UserTrackingMode::None);
    EXPECT_EQ(map()->delegate(), screen);
    ASSERT_TRUE(FindCarMap::sharedLocationService());
    EXPECT_TRUE(FindCarMap::sharedLocationService()->isRunning());
    EXPECT_EQ(FindCarMap::sharedLocationService()->delegate(), screen);
    ASSERT_TRUE(screen->refreshTimer());
    EXPECT_EQ(screen->refreshTimer()->interval(), 30.0); // seconds
    EXPECT_FALSE(screen->findCar() || screen->isReash() || screen->isContact() ||
                 screen->isFindCar() || screen->isFirst());
    // Nothing is rebuilt before appearing or the first tick, 30 seconds after the loading.
    EXPECT_FALSE(FindCarMap::carAnnotation());
    clock().advance(29.9);
    EXPECT_FALSE(FindCarMap::carAnnotation());
    clock().advance(0.1);
    ASSERT_TRUE(FindCarMap::carAnnotation());
    EXPECT_EQ(FindCarMap::carAnnotation()->title(), QStringLiteral("车在这里"));
    EXPECT_EQ(map()->annotations().size(), 1u);
    EXPECT_TRUE(screen->isFirst());
}

// The shared objects belong to the screen loaded last; an earlier screen keeps its own map view
// while its rebuilds act on the shared one.
TEST_F(FindCarScreenTest, SharedObjectsBelongToTheScreenLoadedLast) {
    auto live = loadLive();
    QPointer<kit::MapView> liveMap = map();
    auto service = FindCarMap::sharedLocationService();
    auto demo = loadDemo();
    EXPECT_NE(map(), liveMap.data());
    EXPECT_EQ(demo->view(), map());
    EXPECT_EQ(live->view(), liveMap.data());
    EXPECT_NE(FindCarMap::sharedLocationService(), service);

    live->getCarLocation();
    EXPECT_EQ(map()->annotations().size(), 1u);
    EXPECT_TRUE(liveMap->annotations().empty());
}

// With no stored position the pin stands at the fixed place, and the alert comes at every
// rebuild while the find-car tab is shown, never while another is.
TEST_F(FindCarScreenTest, NoStoredPositionGivesTheFixedPinAndAlertsOnlyOnTheShownTab) {
    struct Case {
        const char* what;
        kit::Value lat;
        kit::Value lon;
    };
    const Case cases[] = {{"absent", {}, {}},
                          {"numbers 0", 0, 0.0},
                          {"texts 0", "0", "0.000"},
                          {"texts without a number", "north", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindCarMap::reset();
        clearAlerts();
        storePosition(c.lat, c.lon);
        auto screen = loadLive();
        screen->setIsContact(true);
        appear(*screen);
        expectAt(pin(), kFallback);
        EXPECT_FALSE(screen->isFindCar());
        ASSERT_EQ(noPositionAlerts().size(), 1u);
        EXPECT_EQ(noPositionAlerts()[0].title, QStringLiteral("温馨提示"));
        EXPECT_EQ(noPositionAlerts()[0].buttons, QStringList{QStringLiteral("确定")});

        kit::AlertView::dismissAll(); // closed: the next one, which reads the same, shows again
        clock().advance(KJContactViewController::kRefreshInterval);
        EXPECT_EQ(noPositionAlerts().size(), 2u);
        screen->setIsContact(false);
        screen->setIsFindCar(true); // overwritten before it is read
        clock().advance(3 * KJContactViewController::kRefreshInterval);
        EXPECT_EQ(noPositionAlerts().size(), 2u);
        expectAt(pin(), kFallback);
        screen->refreshTimer()->invalidate();
        kit::AlertView::dismissAll();
    }
}

// Any stored pair but 0 and 0 is a position: converted into the map's system, no alert.
TEST_F(FindCarScreenTest, AStoredPositionIsConvertedAndLatitudeZeroCounts) {
    struct Case {
        const char* what;
        kit::Value lat;
        kit::Value lon;
        Coordinate satellite;
    };
    const Case cases[] = {{"numbers", kCar.latitude, kCar.longitude, kCar},
                          {"texts", "31.2329", "121.4761", kCar},
                          {"texts with words after the number", "39.9 N", "116.4E", {39.9, 116.4}},
                          {"latitude 0", 0, 116.404, {0, 116.404}},
                          {"longitude 0", "31.2", 0, {31.2, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindCarMap::reset();
        clearAlerts();
        storePosition(c.lat, c.lon);
        auto screen = loadLive();
        screen->setIsContact(true);
        appear(*screen);
        expectAt(pin(), kit::CoordinateConverter::toMapCoordinate(c.satellite));
        EXPECT_TRUE(noPositionAlerts().empty());
        screen->refreshTimer()->invalidate();
    }
}

// The first rebuild centres on the phone: on latitude 0, longitude 0 while none was delivered;
// asked to, the same rebuild then centres on the car.
TEST_F(FindCarScreenTest, FirstRebuildCentresOnThePhoneThenOnTheCarWhenAsked) {
    storePosition(kCar.latitude, kCar.longitude);
    auto screen = loadLive();
    appear(*screen);
    EXPECT_TRUE(screen->isFirst());
    settleCentring();
    expectAt(map()->centerCoordinate(), {0, 0});

    FindCarMap::reset();
    auto asked = loadLive();
    asked->setIsReash(true); // what showing the find-car tab sets
    appear(*asked);
    settleCentring();
    expectAt(map()->centerCoordinate(), kit::CoordinateConverter::toMapCoordinate(kCar));
    EXPECT_FALSE(asked->isReash());
}

// After the first rebuild the map moves only when the container asks: to the phone once the
// find-car button chose it, else to the car; the ticks in between leave it where it is.
TEST_F(FindCarScreenTest, LaterCentringFollowsTheContainersRequests) {
    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    storePosition(kCar.latitude, kCar.longitude);
    auto screen = loadLive();
    clock().runPending(); // the loading's start delivers the phone's position
    const Coordinate phone = kit::CoordinateConverter::toMapCoordinate(kPhone);
    const Coordinate car = kit::CoordinateConverter::toMapCoordinate(kCar);
    expectAt(FindCarMap::lastUserCoordinate(), phone);

    appear(*screen);
    settleCentring();
    expectAt(map()->centerCoordinate(), phone, "first rebuild");

    map()->setCenterCoordinate({31.0, 121.0}, kit::Animated::No);
    clock().advance(KJContactViewController::kRefreshInterval);
    expectAt(map()->centerCoordinate(), {31.0, 121.0}, "a plain tick");

    screen->setIsReash(true);
    screen->getCarLocation();
    settleCentring();
    expectAt(map()->centerCoordinate(), car, "shown tab");

    screen->setIsReash(true);
    screen->setFindCar(true);
    screen->getCarLocation();
    settleCentring();
    expectAt(map()->centerCoordinate(), phone, "find-car button");
    EXPECT_FALSE(screen->isReash());
}

// "UpdateCarlocation" moves the pin to the reported place as it is; the next rebuild puts it at
// the converted place. Other objects, and a notification before any pin, change nothing.
TEST_F(FindCarScreenTest, CarPositionNotificationMovesThePinUnconvertedUntilTheNextRebuild) {
    auto& centre = kit::NotificationCenter::defaultCenter();
    auto screen = loadLive();
    centre.post(QStringLiteral("UpdateCarlocation"),
                kit::Value(std::make_shared<CarLocation>(kCar.latitude, kCar.longitude)));
    EXPECT_FALSE(FindCarMap::carAnnotation());

    storePosition(31.2, 121.4);
    screen->setIsReash(true);
    appear(*screen);
    settleCentring();
    // The dashboard stores the report's position and posts it.
    storePosition(kCar.latitude, kCar.longitude);
    centre.post(QStringLiteral("UpdateCarlocation"),
                kit::Value(std::make_shared<CarLocation>(kCar.latitude, kCar.longitude)));
    expectAt(pin(), kCar);
    const QPointF spot = map()->projection().pointForCoordinate(kCar);
    EXPECT_NEAR(carPin()->pos().x() + carPin()->anchorPoint().x(), spot.x(), 0.5);
    EXPECT_NEAR(carPin()->pos().y() + carPin()->anchorPoint().y(), spot.y(), 0.5);

    centre.post(QStringLiteral("UpdateCarlocation"), kit::Value("31.0,121.0"));
    expectAt(pin(), kCar);

    clock().advance(KJContactViewController::kRefreshInterval);
    expectAt(pin(), kit::CoordinateConverter::toMapCoordinate(kCar));
}

// Every time the map asks, the screens make a new purple pin with the reuse identifier
// "myAnnotation" (dropping on the demonstration screen only); the phone's mark gets nothing.
TEST_F(FindCarScreenTest, EachAnnotationGetsAFreshPurplePin) {
    auto live = loadLive();
    auto annotation = std::make_shared<kit::PointAnnotation>();
    auto first = live->viewForAnnotation(*map(), annotation);
    auto second = live->viewForAnnotation(*map(), annotation);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    auto* pin = qobject_cast<PinView*>(first.get());
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinColor(), PinView::Color::Purple);
    EXPECT_EQ(pin->reuseIdentifier(), QStringLiteral("myAnnotation"));
    EXPECT_FALSE(pin->animatesDrop());
    EXPECT_EQ(live->viewForAnnotation(*map(), map()->userLocationAnnotation()), nullptr);

    appear(*live);
    ASSERT_TRUE(carPin());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Purple);
    const auto shown = FindCarMap::carAnnotation();
    clock().advance(KJContactViewController::kRefreshInterval);
    ASSERT_TRUE(carPin());
    EXPECT_NE(FindCarMap::carAnnotation(), shown);
    EXPECT_EQ(carPin()->annotation(), FindCarMap::carAnnotation());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Purple);
    EXPECT_EQ(map()->annotations().size(), 1u);

    auto demo = loadDemo();
    auto dropping = demo->viewForAnnotation(*map(), annotation);
    ASSERT_TRUE(qobject_cast<PinView*>(dropping.get()));
    EXPECT_TRUE(qobject_cast<PinView*>(dropping.get())->animatesDrop());
    EXPECT_EQ(qobject_cast<PinView*>(dropping.get())->pinColor(), PinView::Color::Purple);
}

// A delivered position is kept, moves the phone's mark and stops the service, so each start
// yields one position; nothing is kept as nothing and stops nothing; a heading turns the mark
// only; a failure does nothing.
TEST_F(FindCarScreenTest, LocationAndHeadingUpdates) {
    auto screen = loadLive();
    auto service = FindCarMap::sharedLocationService();
    auto u =
        std::make_shared<kit::UserLocation>(kit::UserLocation{Coordinate{31.23, 121.47}, 10.0});
    screen->didUpdateUserLocation(u);
    EXPECT_EQ(FindCarMap::lastUserLocation(), u);
    expectAt(map()->userLocationAnnotation()->coordinate(), {31.23, 121.47});
    EXPECT_FALSE(service->isRunning());

    service->start();
    screen->didUpdateUserLocation(nullptr);
    EXPECT_EQ(FindCarMap::lastUserLocation(), nullptr);
    EXPECT_TRUE(service->isRunning());
    expectAt(map()->userLocationAnnotation()->coordinate(), {31.23, 121.47});

    screen->didUpdateUserLocation(u);
    auto turned =
        std::make_shared<kit::UserLocation>(kit::UserLocation{Coordinate{31.24, 121.48}, 95.0});
    screen->didUpdateUserHeading(turned);
    EXPECT_EQ(FindCarMap::lastUserLocation(), u);
    EXPECT_EQ(map()->userLocationAnnotation()->userLocation().heading, 95.0);
    screen->didFailToLocateUser({kit::LocationError::Code::LocationUnknown, QString()});
    EXPECT_EQ(FindCarMap::lastUserLocation(), u);

    // From the service itself: the phone's position, then the service stands still.
    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    screen->getCarLocation();
    clock().runPending();
    expectAt(FindCarMap::lastUserCoordinate(), kit::CoordinateConverter::toMapCoordinate(kPhone));
    EXPECT_FALSE(service->isRunning());
}

// A phone without a position: the location service's failure is ignored, and the next rebuild
// (the 30-second refresh) starts the service again, which then finds the phone.
TEST_F(FindCarScreenTest, NextRebuildStartsTheLocationServiceAgainAfterAFailure) {
    kit::Device::clearPosition();
    storePosition(kCar.latitude, kCar.longitude);
    auto screen = loadLive();
    clock().runPending();
    EXPECT_FALSE(FindCarMap::lastUserLocation());
    EXPECT_FALSE(FindCarMap::sharedLocationService()->isRunning());

    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    clock().advance(KJContactViewController::kRefreshInterval);
    ASSERT_TRUE(FindCarMap::lastUserLocation());
    expectAt(FindCarMap::lastUserCoordinate(), kit::CoordinateConverter::toMapCoordinate(kPhone));
    expectAt(map()->userLocationAnnotation()->coordinate(),
             kit::CoordinateConverter::toMapCoordinate(kPhone));
}

// Disappearing tells the map and leaves it without a receiver: a tick then gets the map's own
// red pin; appearing again takes the callbacks back.
TEST_F(FindCarScreenTest, DisappearingLeavesTheMapWithoutAReceiver) {
    storePosition(kCar.latitude, kCar.longitude);
    auto screen = loadLive();
    appear(*screen);
    map()->selectAnnotation(FindCarMap::carAnnotation());
    ASSERT_TRUE(map()->calloutView() && !map()->calloutView()->isHidden());
    disappear(*screen);
    EXPECT_EQ(map()->delegate(), nullptr);
    EXPECT_TRUE(map()->calloutView()->isHidden());

    clock().advance(KJContactViewController::kRefreshInterval);
    ASSERT_TRUE(carPin());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Red);
    appear(*screen);
    EXPECT_EQ(map()->delegate(), screen);
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Purple);
}

// The demonstration screen: no refresh, the stored position as it is (0 and 0 included, with no
// alert), a dropping pin, centring on the phone and then on the phone or the car at every
// appearing.
TEST_F(FindCarScreenTest, DemonstrationRebuildsOnAppearingOnly) {
    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    storePosition(kCar.latitude, kCar.longitude);
    auto demo = loadDemo();
    clock().runPending();
    EXPECT_EQ(map()->delegate(), demo);

    appear(*demo);
    expectAt(pin(), kCar);
    ASSERT_TRUE(carPin());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Purple);
    EXPECT_TRUE(carPin()->animatesDrop());
    const auto landed = [&] { return map()->projection().pointForCoordinate(kCar).y(); };
    EXPECT_LT(carPin()->pos().y() + carPin()->anchorPoint().y(), landed() - 1);
    clock().advance(kit::MapView::kDropDuration);
    EXPECT_NEAR(carPin()->pos().y() + carPin()->anchorPoint().y(), landed(), 0.5);
    expectAt(map()->centerCoordinate(), kCar, "centred on the car");

    const auto annotation = FindCarMap::carAnnotation();
    clock().advance(3 * KJContactViewController::kRefreshInterval);
    EXPECT_EQ(FindCarMap::carAnnotation(), annotation);

    disappear(*demo);
    demo->setFindCar(true);
    appear(*demo);
    settleCentring();
    expectAt(map()->centerCoordinate(), kit::CoordinateConverter::toMapCoordinate(kPhone),
             "centred on the phone");

    // Nothing stored: the pin stands at latitude 0, longitude 0, and no alert comes.
    FindCarMap::reset();
    storePosition({}, {});
    auto second = loadDemo();
    appear(*second);
    expectAt(pin(), {0, 0});
    EXPECT_TRUE(alerts().empty());
}

// Once the demonstration screen has disappeared the map has no receiver, and its later
// appearings do not set one: the pin is the map's own, not the purple one.
TEST_F(FindCarScreenTest, DemonstrationScreenLosesItsReceiver) {
    storePosition(kCar.latitude, kCar.longitude);
    auto demo = loadDemo();
    appear(*demo);
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Purple);
    disappear(*demo);
    EXPECT_EQ(map()->delegate(), nullptr);
    appear(*demo);
    EXPECT_EQ(map()->delegate(), nullptr);
    ASSERT_TRUE(carPin());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Red);
    EXPECT_TRUE(carPin()->reuseIdentifier().isEmpty());
}

// The refresh keeps the live screen and keeps rebuilding after its container has gone; a
// screen that is gone is reached by nothing: not the map, the service or the notifications.
TEST_F(FindCarScreenTest, RefreshOutlivesTheContainerAndNothingReachesAScreenThatIsGone) {
    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    storePosition(kCar.latitude, kCar.longitude);
    std::weak_ptr<KJContactViewController> watched;
    {
        auto container = std::make_shared<kit::ViewController>();
        auto screen = loadLive();
        watched = screen;
        screen->view()->setParent(container->view());
        screen->view()->show();
        showInNavigation(container);
        kit::Window::resetMain();
    }
    settle();
    auto screen = watched.lock();
    ASSERT_TRUE(screen);
    auto before = FindCarMap::carAnnotation();
    screen.reset();
    clock().advance(KJContactViewController::kRefreshInterval);
    ASSERT_TRUE(FindCarMap::carAnnotation());
    EXPECT_NE(FindCarMap::carAnnotation(), before);
    ASSERT_TRUE(map());
    EXPECT_EQ(map()->annotations().size(), 1u);

    // The refresh ends (only a test can end it) and the screen goes with it.
    watched.lock()->refreshTimer()->invalidate();
    EXPECT_TRUE(watched.expired());
    FindCarMap::sharedLocationService()->start();
    clock().runPending();
    kit::NotificationCenter::defaultCenter().post(
        QStringLiteral("UpdateCarlocation"),
        kit::Value(std::make_shared<CarLocation>(kCar.latitude, kCar.longitude)));
    map()->removeAnnotations(map()->annotations());
    map()->addAnnotation(FindCarMap::carAnnotation());
    EXPECT_EQ(carPin()->pinColor(), PinView::Color::Red);
    clock().advance(KJContactViewController::kRefreshInterval);

    // The demonstration screen, released while it is the map's and the service's receiver.
    auto demo = loadDemo();
    std::weak_ptr<KJDemoContactViewController> demoWatched = demo;
    demo.reset();
    EXPECT_TRUE(demoWatched.expired());
    clock().runPending();
    EXPECT_TRUE(FindCarMap::sharedLocationService()->isRunning());
    map()->addAnnotation(std::make_shared<kit::PointAnnotation>());
    kit::NotificationCenter::defaultCenter().post(
        QStringLiteral("UpdateCarlocation"), kit::Value(std::make_shared<CarLocation>(1.0, 2.0)));
    expectAt(pin(), kit::CoordinateConverter::toMapCoordinate(kCar));
}

// The live map in a stand-in tab container (bar, tab strip, content area), with the car and the
// phone, written as PNGs per screen mode under screens/ in the test's folder.
struct ScreenMode {
    QSize pixels;
};
void PrintTo(const ScreenMode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class FindCarScreenshotTest : public FindCarScreenTest,
                              public ::testing::WithParamInterface<ScreenMode> {};

class StandInContainer : public kit::ViewController {
public:
    static constexpr int kBarBottom = 64;
    static constexpr int kTabStripHeight = 49;

    void viewDidLoad() override {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, kit::Animated::No);
        setTitle(QStringLiteral("沪A·E1234"));
        auto* strip = new QWidget(view());
        strip->setGeometry(0, kBarBottom, view()->width(), kTabStripHeight);
        strip->setAutoFillBackground(true);
        strip->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
        const char* icons[] = {"tab_home",   "tab_charge",      "tab_climate",
                               "tab_report", "tab_findcar_sel", "tab_preheat"};
        const int slot = view()->width() / 6;
        for (int i = 0; i < 6; ++i) {
            auto* icon = new kit::ImageView(strip);
            icon->setImageName(QString::fromLatin1(icons[i]));
            icon->setGeometry(i * slot + (slot - 26) / 2, (kTabStripHeight - 26) / 2, 26, 26);
        }
        contentView = new QWidget(view());
        const int top = kBarBottom + kTabStripHeight;
        contentView->setGeometry(0, top, view()->width(), view()->height() - top);
    }
    QWidget* contentView = nullptr;
};

TEST_P(FindCarScreenshotTest, MapWithTheCarAndThePhone) {
    const QSize mode = GetParam().pixels;
    kit::Screen::setCurrentMode(mode);
    kit::Window::resetMain();
    kit::Device::setPosition(kPhone.latitude, kPhone.longitude);
    kit::LocationService::setCompassHeading(40.0);
    storePosition(kCar.latitude, kCar.longitude);
    launch();

    auto container = std::make_shared<StandInContainer>();
    showInNavigation(container);
    // What the container does when its find-car tab is pressed.
    auto screen = loadLive();
    screen->setIsReash(true);
    screen->setIsFindCar(true);
    screen->setIsContact(true);
    screen->view()->setParent(container->contentView);
    screen->view()->show();
    clock().runPending();
    clock().advance(KJContactViewController::kRefreshInterval);
    settle();
    expectAt(map()->centerCoordinate(), kit::CoordinateConverter::toMapCoordinate(kCar));
    const QPoint pinCentre = carPin()->geometry().center();
    QMouseEvent press(QEvent::MouseButtonPress, pinCentre, map()->mapToGlobal(QPointF(pinCentre)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pinCentre,
                        map()->mapToGlobal(QPointF(pinCentre)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(map(), &press);
    QCoreApplication::sendEvent(map(), &release);
    EXPECT_EQ(map()->selectedAnnotation(), FindCarMap::carAnnotation());

    // Both marks and the controls lie in the part of the map that the content area shows.
    const QRect shown = map()->shownBounds();
    EXPECT_EQ(shown.size(), container->contentView->size());
    EXPECT_TRUE(shown.contains(carPin()->geometry()));
    EXPECT_TRUE(shown.contains(
        map()->projection().pointForCoordinate(FindCarMap::lastUserCoordinate()).toPoint()));
    EXPECT_TRUE(shown.contains(map()->zoomOutButtonRect()));

    const QString folder = QDir::currentPath() + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file =
        folder + QStringLiteral("/find-car-%1x%2.png").arg(mode.width()).arg(mode.height());
    QFile::remove(file);
    EXPECT_TRUE(window().writeSnapshot(file, kit::Screen::scale()));
    EXPECT_TRUE(QFile::exists(file));
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, FindCarScreenshotTest,
                         ::testing::Values(ScreenMode{{640, 1136}}, ScreenMode{{640, 960}}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace
