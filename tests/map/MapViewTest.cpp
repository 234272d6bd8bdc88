// The map view: annotations and their views, the weakly held delegate, animated centring and
// dropping pins on the kit clock, taps, drags, the wheel and the zoom buttons, the phone's mark,
// overlays, the shown part of the view and the tile-source seam.

#include "tests/map/MapFixture.h"

#include "kit/map/AnnotationView.h"
#include "kit/map/CircleOverlay.h"
#include "kit/map/MapManager.h"
#include "kit/map/MapView.h"
#include "kit/map/PinView.h"
#include "kit/map/PointAnnotation.h"
#include "kit/map/TileSource.h"
#include "kit/map/UserLocationAnnotation.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using kit::Annotation;
using kit::AnnotationView;
using kit::Coordinate;
using kit::MapView;
using kit::PinView;
using kit::PointAnnotation;

constexpr Coordinate kHome{39.9087, 116.3975};

// Answers with what make gives; counts the questions.
class Delegate : public kit::MapViewDelegate {
public:
    std::unique_ptr<AnnotationView>
    viewForAnnotation(MapView&, const std::shared_ptr<Annotation>& a) override {
        asked.push_back(a);
        return make ? make(a) : nullptr;
    }
    std::function<std::unique_ptr<AnnotationView>(const std::shared_ptr<Annotation>&)> make;
    std::vector<std::shared_ptr<Annotation>> asked;
};

std::shared_ptr<PointAnnotation> pointAt(Coordinate coordinate, const QString& title = {}) {
    auto annotation = std::make_shared<PointAnnotation>();
    annotation->setCoordinate(coordinate);
    annotation->setTitle(title);
    return annotation;
}

class MapViewTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        m_map = std::make_unique<MapView>(QRect(0, 0, 320, 480));
        m_map->setCenterCoordinate(kHome, kit::Animated::No);
    }
    void TearDown() override {
        m_map.reset();
        MapFixture::TearDown();
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, at, m_map->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_map.get(), &event);
    }
    void tap(QPointF at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4.0);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void wheel(QPointF at, int notches) {
        QWheelEvent event(at, m_map->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_map.get(), &event);
    }
    QPointF pointOf(Coordinate c) const { return m_map->projection().pointForCoordinate(c); }
    // Where a view's anchor stands, in the map's points.
    static QPointF anchorOf(const AnnotationView* view) {
        return QPointF(view->pos()) + view->anchorPoint();
    }
    static void expectNear(Coordinate got, Coordinate want, double tolerance = 1e-9) {
        EXPECT_NEAR(got.latitude, want.latitude, tolerance);
        EXPECT_NEAR(got.longitude, want.longitude, tolerance);
    }

    std::unique_ptr<MapView> m_map;
};

// Without a delegate every point annotation gets the map's red pin, its point on the
// coordinate; it follows a changed coordinate, and removing the listed annotations takes the
// views away.
TEST_F(MapViewTest, AnnotationsAreListedDrawnFollowedAndRemoved) {
    auto car = pointAt({39.91, 116.40}, QStringLiteral("车在这里"));
    auto other = pointAt({39.905, 116.395});
    m_map->addAnnotation(car);
    m_map->addAnnotation(other);
    m_map->addAnnotation(car);
    ASSERT_EQ(m_map->annotations(), (std::vector<std::shared_ptr<Annotation>>{car, other}));

    auto* pin = qobject_cast<PinView*>(m_map->viewFor(car));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinColor(), PinView::Color::Red);
    EXPECT_FALSE(pin->animatesDrop());
    EXPECT_EQ(pin->parentWidget(), m_map.get());
    EXPECT_NEAR(anchorOf(pin).x(), pointOf(car->coordinate()).x(), 0.5);
    EXPECT_NEAR(anchorOf(pin).y(), pointOf(car->coordinate()).y(), 0.5);

    car->setCoordinate({39.912, 116.401});
    EXPECT_NEAR(anchorOf(pin).x(), pointOf({39.912, 116.401}).x(), 0.5);
    EXPECT_NEAR(anchorOf(pin).y(), pointOf({39.912, 116.401}).y(), 0.5);

    QPointer<AnnotationView> gone = pin;
    m_map->removeAnnotations(m_map->annotations());
    EXPECT_TRUE(m_map->annotations().empty());
    EXPECT_EQ(m_map->viewFor(car), nullptr);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->isHidden());
    clock().advance(0.1);
    EXPECT_TRUE(gone.isNull());
    // Changes of an annotation that left the map reach nothing.
    car->setCoordinate({39.0, 116.0});
}

// A pin without a valid place is hidden, not drawn in a corner, and shows again where a valid
// coordinate puts it.
TEST_F(MapViewTest, APinWithoutAValidPlaceHidesUntilItHasOne) {
    auto car = pointAt({200, 116.40});
    m_map->addAnnotation(car);
    auto* pin = m_map->viewFor(car);
    ASSERT_TRUE(pin);
    EXPECT_TRUE(pin->isHidden());

    car->setCoordinate({39.912, 116.401});
    EXPECT_FALSE(pin->isHidden());
    EXPECT_NEAR(anchorOf(pin).x(), pointOf({39.912, 116.401}).x(), 0.5);

    car->setCoordinate({std::nan(""), 116.401});
    EXPECT_TRUE(pin->isHidden());
    car->setCoordinate({39.9, 116.4});
    EXPECT_FALSE(pin->isHidden());
}

// The delegate gives the views (also for the phone's mark when its display is switched on) and
// is held weakly: once it is gone the map draws its own pins.
TEST_F(MapViewTest, DelegateGivesTheViewsAndIsHeldWeakly) {
    auto delegate = std::make_shared<Delegate>();
    delegate->make = [](const std::shared_ptr<Annotation>& a) -> std::unique_ptr<AnnotationView> {
        if (!std::dynamic_pointer_cast<PointAnnotation>(a))
            return nullptr;
        auto pin = std::make_unique<PinView>(a, QStringLiteral("reuse"));
        pin->setPinColor(PinView::Color::Purple);
        return pin;
    };
    m_map->setDelegate(delegate);
    m_map->setShowsUserLocation(true);
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0], m_map->userLocationAnnotation());
    EXPECT_EQ(m_map->viewFor(m_map->userLocationAnnotation()), nullptr);

    auto first = pointAt({39.91, 116.40});
    m_map->addAnnotation(first);
    auto* pin = qobject_cast<PinView*>(m_map->viewFor(first));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinColor(), PinView::Color::Purple);
    EXPECT_EQ(pin->reuseIdentifier(), QStringLiteral("reuse"));

    std::weak_ptr<Delegate> watched = delegate;
    delegate.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(m_map->delegate(), nullptr);
    auto second = pointAt({39.905, 116.40});
    m_map->addAnnotation(second);
    auto* fallback = qobject_cast<PinView*>(m_map->viewFor(second));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->pinColor(), PinView::Color::Red);
}

// An animated centring moves on the kit clock and ends exactly on the target; a later one
// replaces it; a far one and an unanimated one jump; an invalid one is ignored.
TEST_F(MapViewTest, CentringAnimatesOnTheClockAndEndsOnTheTarget) {
    const Coordinate target{39.912, 116.405};
    m_map->setCenterCoordinate(target, kit::Animated::Yes);
    expectNear(m_map->centerCoordinate(), kHome);
    clock().advance(MapView::kCentringDuration / 2);
    const Coordinate midway = m_map->centerCoordinate();
    EXPECT_GT(midway.longitude, kHome.longitude);
    EXPECT_LT(midway.longitude, target.longitude);
    clock().advance(MapView::kCentringDuration);
    expectNear(m_map->centerCoordinate(), target);
    EXPECT_NEAR(pointOf(target).x(), 160, 1e-6);
    EXPECT_NEAR(pointOf(target).y(), 240, 1e-6);

    m_map->setCenterCoordinate(kHome, kit::Animated::Yes);
    m_map->setCenterCoordinate({39.91, 116.39}, kit::Animated::Yes);
    clock().advance(MapView::kCentringDuration * 2);
    expectNear(m_map->centerCoordinate(), {39.91, 116.39});

    m_map->setCenterCoordinate({0, 0}, kit::Animated::Yes);
    expectNear(m_map->centerCoordinate(), {0, 0});
    m_map->setCenterCoordinate({31.23, 121.47}, kit::Animated::No);
    expectNear(m_map->centerCoordinate(), {31.23, 121.47});
    m_map->setCenterCoordinate({std::nan(""), 1}, kit::Animated::Yes);
    m_map->setCenterCoordinate({95, 1}, kit::Animated::No);
    expectNear(m_map->centerCoordinate(), {31.23, 121.47});
}

// A dropping pin starts above its place and lands there; the map's "will disappear" ends every
// animation at its end and closes the callout.
TEST_F(MapViewTest, PinsDropOnTheClockAndWillDisappearEndsTheAnimations) {
    auto delegate = std::make_shared<Delegate>();
    delegate->make = [](const std::shared_ptr<Annotation>& a) {
        auto pin = std::make_unique<PinView>(a, QString());
        pin->setAnimatesDrop(true);
        return pin;
    };
    m_map->setDelegate(delegate);
    auto car = pointAt({39.91, 116.40}, QStringLiteral("车在这里"));
    m_map->addAnnotation(car);
    AnnotationView* pin = m_map->viewFor(car);
    ASSERT_TRUE(pin);
    const double landed = pointOf(car->coordinate()).y();
    EXPECT_LE(pin->geometry().bottom(), 0);
    clock().advance(MapView::kDropDuration / 2);
    EXPECT_LT(anchorOf(pin).y(), landed - 0.5);
    clock().advance(MapView::kDropDuration);
    EXPECT_NEAR(anchorOf(pin).y(), landed, 0.5);

    auto second = pointAt({39.909, 116.398}, QStringLiteral("second"));
    m_map->addAnnotation(second);
    m_map->selectAnnotation(car);
    ASSERT_TRUE(m_map->calloutView() && !m_map->calloutView()->isHidden());
    m_map->setCenterCoordinate({39.915, 116.404}, kit::Animated::Yes);
    m_map->setZoomLevel(17, kit::Animated::Yes);
    m_map->viewWillDisappear();
    expectNear(m_map->centerCoordinate(), {39.915, 116.404});
    EXPECT_EQ(m_map->zoomLevel(), 17);
    EXPECT_NEAR(anchorOf(m_map->viewFor(second)).y(), pointOf(second->coordinate()).y(), 0.5);
    EXPECT_TRUE(m_map->calloutView()->isHidden());
    EXPECT_EQ(m_map->selectedAnnotation(), nullptr);
    clock().advance(1);
    expectNear(m_map->centerCoordinate(), {39.915, 116.404});
}

// A tap on a pin opens a callout with its title above the pin; a tap elsewhere closes it; a
// drag pans the map under the finger without opening anything.
TEST_F(MapViewTest, TapsOpenCalloutsAndDragsPan) {
    auto car = pointAt({39.91, 116.40}, QStringLiteral("车在这里"));
    auto untitled = pointAt({39.907, 116.396});
    m_map->addAnnotation(car);
    m_map->addAnnotation(untitled);
    AnnotationView* pin = m_map->viewFor(car);

    tap(QPointF(pin->geometry().center()));
    EXPECT_EQ(m_map->selectedAnnotation(), car);
    QWidget* callout = m_map->calloutView();
    ASSERT_TRUE(callout && !callout->isHidden());
    EXPECT_EQ(callout->objectName(), QStringLiteral("MapCallout"));
    EXPECT_LE(callout->geometry().bottom(), pin->geometry().top() + 2);
    EXPECT_NEAR(callout->geometry().center().x(), anchorOf(pin).x(), 1.5);
    const QImage drawn = callout->grab().toImage();
    EXPECT_FALSE(drawn.isNull());

    tap(QPointF(m_map->viewFor(untitled)->geometry().center()));
    EXPECT_EQ(m_map->selectedAnnotation(), nullptr);
    m_map->selectAnnotation(car);
    tap(QPointF(300, 30));
    EXPECT_EQ(m_map->selectedAnnotation(), nullptr);
    EXPECT_TRUE(callout->isHidden());

    const Coordinate under = m_map->projection().coordinateForPoint(QPointF(100, 100));
    drag(QPointF(100, 100), QPointF(160, 60));
    const QPointF moved = pointOf(under);
    EXPECT_NEAR(moved.x(), 160, 1e-6);
    EXPECT_NEAR(moved.y(), 60, 1e-6);
    EXPECT_NEAR(anchorOf(pin).x(), pointOf(car->coordinate()).x(), 0.5);
    EXPECT_EQ(m_map->selectedAnnotation(), nullptr);
}

// The wheel zooms about the pointer; the buttons zoom by whole levels about the centre, within
// the limits; the scale bar follows the zoom.
TEST_F(MapViewTest, WheelAndButtonsZoomAndTheScaleBarFollows) {
    EXPECT_EQ(m_map->zoomLevel(), MapView::kDefaultZoomLevel);
    EXPECT_EQ(m_map->scaleBar().text, QStringLiteral("200米"));

    const Coordinate under = m_map->projection().coordinateForPoint(QPointF(80, 400));
    wheel(QPointF(80, 400), 2);
    EXPECT_DOUBLE_EQ(m_map->zoomLevel(), MapView::kDefaultZoomLevel + 2 * MapView::kWheelZoomStep);
    EXPECT_NEAR(pointOf(under).x(), 80, 1e-6);
    EXPECT_NEAR(pointOf(under).y(), 400, 1e-6);

    const Coordinate centre = m_map->centerCoordinate();
    tap(QPointF(m_map->zoomOutButtonRect().center()));
    clock().advance(MapView::kZoomDuration);
    EXPECT_EQ(m_map->zoomLevel(), 15);
    tap(QPointF(m_map->zoomOutButtonRect().center()));
    tap(QPointF(m_map->zoomOutButtonRect().center()));
    tap(QPointF(m_map->zoomOutButtonRect().center()));
    clock().advance(MapView::kZoomDuration);
    EXPECT_EQ(m_map->zoomLevel(), 12);
    expectNear(m_map->centerCoordinate(), centre);
    EXPECT_EQ(m_map->scaleBar().text, QStringLiteral("2公里"));
    EXPECT_EQ(m_map->gridStep(), 0.05);
    tap(QPointF(m_map->zoomInButtonRect().center()));
    clock().advance(MapView::kZoomDuration);
    EXPECT_EQ(m_map->zoomLevel(), 13);

    m_map->setZoomLevel(40);
    EXPECT_EQ(m_map->zoomLevel(), MapView::kMaxZoomLevel);
    m_map->zoomIn();
    clock().advance(1);
    EXPECT_EQ(m_map->zoomLevel(), MapView::kMaxZoomLevel);
    wheel(QPointF(160, 240), -100);
    EXPECT_EQ(m_map->zoomLevel(), MapView::kMinZoomLevel);
}

// The phone's mark moves with the location data and turns with the heading; it is drawn only
// while its display is on; the follow mode centres on it.
TEST_F(MapViewTest, PhoneMarkFollowsTheLocationDataWhileShown) {
    const auto blueAt = [&](QPointF at) {
        const QColor c = m_map->grab().toImage().pixelColor(at.toPoint());
        return c.blue() > 180 && c.red() < 120;
    };
    const Coordinate phone{39.908, 116.397};
    m_map->updateLocationData({phone, 30.0});
    auto mark = m_map->userLocationAnnotation();
    expectNear(mark->coordinate(), phone);
    EXPECT_EQ(mark->userLocation().heading, 30.0);
    EXPECT_FALSE(blueAt(pointOf(phone)));

    m_map->setShowsUserLocation(true);
    EXPECT_TRUE(blueAt(pointOf(phone)));
    m_map->updateLocationData({std::nullopt, 200.0});
    expectNear(mark->coordinate(), phone);
    EXPECT_EQ(mark->userLocation().heading, 200.0);

    m_map->setUserTrackingMode(kit::UserTrackingMode::Follow);
    m_map->updateLocationData({Coordinate{39.907, 116.391}, std::nullopt});
    clock().advance(MapView::kCentringDuration);
    expectNear(m_map->centerCoordinate(), {39.907, 116.391});
    m_map->setShowsUserLocation(false);
    EXPECT_FALSE(blueAt(QPointF(160, 240)));
}

TEST_F(MapViewTest, OverlaysAreListedAndRemoved) {
    auto circle = std::make_shared<kit::CircleOverlay>(kHome, 300);
    auto other = std::make_shared<kit::CircleOverlay>(Coordinate{39.91, 116.4}, 50);
    m_map->addOverlay(circle);
    m_map->addOverlay(other);
    m_map->addOverlay(circle);
    EXPECT_EQ(m_map->overlays().size(), 2u);
    EXPECT_FALSE(m_map->grab().isNull());
    m_map->removeOverlays(m_map->overlays());
    EXPECT_TRUE(m_map->overlays().empty());
}

// A map taller than the part its parent shows keeps its centre and its controls in that part.
TEST_F(MapViewTest, CentreAndControlsKeepToTheShownPart) {
    QWidget parent;
    parent.resize(320, 300);
    m_map->setParent(&parent);
    m_map->move(0, 0);
    parent.show();
    EXPECT_EQ(m_map->shownBounds(), QRect(0, 0, 320, 300));
    m_map->setCenterCoordinate({39.91, 116.40}, kit::Animated::No);
    EXPECT_NEAR(pointOf({39.91, 116.40}).y(), 150, 1e-6);
    EXPECT_TRUE(QRect(0, 0, 320, 300).contains(m_map->zoomInButtonRect()));
    EXPECT_TRUE(QRect(0, 0, 320, 300).contains(m_map->zoomOutButtonRect()));
    m_map->setParent(nullptr);
}

// A tile source draws the area shown, under the grid; new maps take the running manager's.
TEST_F(MapViewTest, TileSourceSeamDrawsTheGround) {
    class Tiles : public kit::TileSource {
    public:
        void draw(QPainter& painter, const kit::MapProjection& projection,
                  const QRectF& area) override {
            painter.fillRect(area, Qt::darkGreen);
            zoom = projection.zoomLevel();
            ++draws;
        }
        double zoom = 0;
        int draws = 0;
    };
    auto tiles = std::make_shared<Tiles>();
    m_map->setTileSource(tiles);
    const QImage drawn = m_map->grab().toImage();
    EXPECT_GE(tiles->draws, 1);
    EXPECT_EQ(tiles->zoom, MapView::kDefaultZoomLevel);
    int green = 0;
    for (int y = 0; y < drawn.height(); y += 7)
        for (int x = 0; x < drawn.width(); x += 7)
            green += drawn.pixelColor(x, y) == QColor(Qt::darkGreen);
    EXPECT_GT(green, (drawn.width() / 7) * (drawn.height() / 7) / 2);

    EXPECT_EQ(MapView().tileSource(), nullptr);
    {
        kit::MapManager manager;
        EXPECT_EQ(kit::MapManager::running(), &manager);
        manager.setTileSource(tiles);
        EXPECT_EQ(MapView().tileSource(), tiles);
    }
    EXPECT_EQ(kit::MapManager::running(), nullptr);
    EXPECT_EQ(MapView().tileSource(), nullptr);
}

} // namespace
