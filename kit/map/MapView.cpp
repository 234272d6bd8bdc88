/*
 * Shows a Mercator map as a widget whose state is a centre coordinate and a zoom level;
 * projection() rebuilds a MapProjection from them on each call, anchored at the middle of the part
 * its ancestors leave visible. Changes end in setCenterNow or setZoomNow, which re-place the
 * annotation widgets and the callout and schedule a repaint. Animations interpolate in a world
 * square of side 1 and keep their ids in m_centring, m_zooming and each Entry's drop; clearing an
 * id before cancelling keeps its completion from jumping to a target. Mouse handling splits a
 * press into a button press, a pan or a tap that selects.
 */
#include "kit/map/MapView.h"

#include "kit/map/Annotation.h"
#include "kit/map/AnnotationView.h"
#include "kit/map/CalloutView.h"
#include "kit/map/MapManager.h"
#include "kit/map/MapPainter.h"
#include "kit/map/Overlay.h"
#include "kit/map/PinView.h"
#include "kit/map/TileSource.h"
#include "kit/map/UserLocationAnnotation.h"
#include "kit/ui/View.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// In points: the two zoom buttons stack kMargin in from the bottom right corner of the shown part.
constexpr int kMargin = 10;
constexpr int kButtonSize = 34;
// Animated centring covers at most this many view sizes; farther moves jump.
constexpr double kMaxAnimatedScreens = 4;

// A coordinate's place in the world square of side 1.
QPointF unitPoint(const Coordinate& coordinate) {
    return MapProjection::worldPoint(coordinate, 1.0);
}
Coordinate unitCoordinate(QPointF point) {
    point.setX(point.x() - std::floor(point.x())); // longitudes wrap around
    // Latitudes do not wrap: y is clamped to the square, whose edges 0 and 1 come back as
    // ±kMaxLatitude.
    point.setY(std::clamp(point.y(), 0.0, 1.0));
    return MapProjection::coordinateForWorldPoint(point, 1.0);
}

} // namespace

MapView::MapView(const QRect& frame, QWidget* parent)
    : QWidget(parent), m_userAnnotation(std::make_shared<UserLocationAnnotation>()) {
    setObjectName(QStringLiteral("MapView"));
    // paintEvent fills the whole rect with the ground first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    if (!frame.isNull())
        setGeometry(frame);
    // Without a running manager m_tileSource stays null and the calm ground is drawn.
    if (MapManager* manager = MapManager::running())
        m_tileSource = manager->tileSource();
    // The phone's annotation changes re-place its view (when there is one) and repaint the mark
    // drawn by MapPainter otherwise.
    connect(m_userAnnotation.get(), &Annotation::changed, this, [this] {
        placeViews();
        update();
    });
}

MapView::~MapView() = default;

// Centre and zoom

MapProjection MapView::projection() const {
    // m_shown is an invalid QRect until the first refreshShownBounds, so the whole rect stands in
    // for it until then.
    const QRect shown = m_shown.isValid() ? m_shown : rect();
    return MapProjection(m_center, m_zoomLevel, QRectF(shown).center());
}

void MapView::setCenterNow(const Coordinate& coordinate) {
    m_center = coordinate;
    placeViews();
    update();
}

void MapView::stopCentring() {
    if (m_centring) {
        // The id is cleared before cancelling, so a completion run for this animation finds
        // m_centring zero and does not jump to m_centringTarget.
        const Animation::Id id = std::exchange(m_centring, 0);
        Animation::cancel(id);
    }
}

void MapView::setCenterCoordinate(const Coordinate& coordinate, Animated animated) {
    if (!coordinate.isValid())
        return;
    stopCentring();
    const QPointF from = unitPoint(m_center);
    QPointF to = unitPoint(coordinate);
    // The short way round the date line.
    if (to.x() - from.x() > 0.5)
        to.rx() -= 1;
    else if (from.x() - to.x() > 0.5)
        to.rx() += 1;
    const double worldSize = projection().worldSize();
    const double distance = std::hypot(to.x() - from.x(), to.y() - from.y()) * worldSize;
    const double screen = std::max(width(), height());
    // For an 800×400 view a move farther than 3200 points, or under half a point, lands at once;
    // max(…, 1.0) keeps a zero-sized view from making every move jump.
    if (animated == Animated::No || distance > kMaxAnimatedScreens * std::max(screen, 1.0) ||
        distance < 0.5) {
        setCenterNow(coordinate);
        return;
    }
    // Kept so that the completion and viewWillDisappear land exactly on the coordinate, not on one
    // interpolated through the unit square.
    m_centringTarget = coordinate;
    // The animation may outlive the view, so each callback checks self first.
    QPointer<MapView> self(this);
    m_centring = Animation::run(
        kCentringDuration,
        [self, from, to](double t) {
            // Linear in the unit square: the path is a straight line on the map.
            if (self)
                self->setCenterNow(unitCoordinate(from + (to - from) * t));
        },
        [self](bool) {
            // Does nothing when the view is gone or the id was already cleared by stopCentring.
            if (!self || !self->m_centring)
                return;
            self->m_centring = 0;
            self->setCenterNow(self->m_centringTarget);
        });
}

void MapView::setZoomNow(double level) {
    // Clamps again because zoomAround and animation frames also land here.
    m_zoomLevel = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    placeViews();
    update();
}

void MapView::setZoomLevel(double level, Animated animated) {
    // NaN and infinities are dropped here, since std::clamp would not remove a NaN. A running
    // centring keeps going while the zoom changes.
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (m_zooming)
        Animation::cancel(std::exchange(m_zooming, 0));
    // An equal level still goes through setZoomNow, which re-places the views.
    if (animated == Animated::No || level == m_zoomLevel) {
        setZoomNow(level);
        return;
    }
    m_zoomTarget = level;
    const double from = m_zoomLevel;
    QPointer<MapView> self(this);
    m_zooming = Animation::run(
        kZoomDuration,
        [self, from, level](double t) {
            if (self)
                self->setZoomNow(from + (level - from) * t);
        },
        [self](bool) {
            if (!self || !self->m_zooming)
                return;
            self->m_zooming = 0;
            self->setZoomNow(self->m_zoomTarget);
        });
}

void MapView::zoomIn() {
    // Steps from the target of a running zoom, so quick taps add up. From 15.5 this gives
    // floor(16.5) = 16; from 15.9999999999 the 1e-9 makes it 17, not 16.
    setZoomLevel(std::floor((m_zooming ? m_zoomTarget : m_zoomLevel) + 1 + 1e-9), Animated::Yes);
}

void MapView::zoomOut() {
    // From 15.5 this gives ceil(14.5) = 15; from 15 it gives 14.
    setZoomLevel(std::ceil((m_zooming ? m_zoomTarget : m_zoomLevel) - 1 - 1e-9), Animated::Yes);
}

// Keeps the coordinate under point where it is while the zoom level changes.
void MapView::zoomAround(const QPointF& point, double level) {
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (m_zooming)
        Animation::cancel(std::exchange(m_zooming, 0));
    // Both animations stop because the centre and zoom are set directly here and would otherwise
    // be overwritten by the next frame.
    stopCentring();
    const MapProjection before = projection();
    const Coordinate fixed = before.coordinateForPoint(point);
    // The fixed coordinate's world point at the new size, less the point's offset from the anchor,
    // is the new centre. For a point 100 points right of the anchor, the new centre lies 100
    // points west of the fixed coordinate.
    const double newWorld = MapProjection::kTileSize * std::exp2(level);
    const QPointF centerWorld =
        MapProjection::worldPoint(fixed, newWorld) - (point - before.anchor());
    // Set directly, not through setZoomNow, so the views are placed once, inside setCenterNow.
    m_zoomLevel = level;
    setCenterNow(unitCoordinate(centerWorld / newWorld));
}

// The phone's position

void MapView::setShowsUserLocation(bool shows) {
    if (shows == m_showsUserLocation)
        return;
    m_showsUserLocation = shows;
    if (shows) {
        // Each time the mark is switched on the delegate is asked again. A new view replaces and
        // deletes the previous one; when the delegate gives none, the previous view stays, and
        // with none at all paintEvent draws the mark.
        if (auto view = askDelegate(m_userAnnotation)) {
            delete m_userView.data();
            m_userView = view.release();
            m_userView->setParent(this);
        }
    }
    if (m_userView)
        m_userView->setVisible(shows && m_userAnnotation->userLocation().location);
    placeViews();
    update();
}

void MapView::updateLocationData(const UserLocation& data) {
    m_userAnnotation->update(data);
    // In Follow mode each position with a location recentres with animation; far jumps land at
    // once.
    if (m_trackingMode == UserTrackingMode::Follow && data.location)
        setCenterCoordinate(*data.location, Animated::Yes);
}

// Annotations

std::unique_ptr<AnnotationView>
MapView::askDelegate(const std::shared_ptr<Annotation>& annotation) {
    // An expired delegate gives nullptr, and callers use the map's own view.
    if (auto delegate = m_delegate.lock())
        return delegate->viewForAnnotation(*this, annotation);
    return nullptr;
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    // Null and already-added annotations are ignored; viewFor also matches the phone's annotation
    // when it has a view.
    if (!annotation || viewFor(annotation))
        return;
    std::unique_ptr<AnnotationView> made = askDelegate(annotation);
    if (!made)
        made = std::make_unique<PinView>(annotation, QString());
    AnnotationView* view = made.release();
    view->setParent(this);
    m_entries.push_back({annotation, view});
    // Each change re-places every view and refreshes the open callout's title, whichever
    // annotation is selected.
    connect(annotation.get(), &Annotation::changed, this, [this] {
        placeViews();
        if (auto selected = m_selected.lock(); selected && m_callout)
            m_callout->setTitle(selected->title());
        placeCallout();
    });
    // The new view is a later child and would cover the callout, so the callout is raised again.
    if (m_callout)
        m_callout->raise();

    const MapProjection projection = this->projection();
    auto* pin = qobject_cast<PinView*>(view);
    const QPointF spot = projection.pointForCoordinate(annotation->coordinate());
    if (pin && pin->animatesDrop() && annotation->coordinate().isValid()) {
        Entry& entry = m_entries.back();
        // From above the top edge onto a spot in sight; from half the shown height onto one out
        // of sight, so that a pin the map is about to move to still falls.
        const QRect shown = shownBounds();
        // For a spot 300 points below the shown top and a view 40 points high, the offset is -340.
        const bool inSight = spot.y() >= shown.top() && spot.y() <= shown.bottom();
        entry.dropOffset =
            -((inSight ? spot.y() - shown.top() : shown.height() / 2.0) + view->height());
        QPointer<MapView> self(this);
        QPointer<AnnotationView> dropped(view);
        const double start = entry.dropOffset;
        // The entry is looked up by view on every call, because m_entries may reallocate or lose
        // this entry before the animation ends.
        const auto setOffset = [self, dropped](double offset) {
            if (!self || !dropped)
                return;
            for (Entry& e : self->m_entries)
                if (e.view == dropped) {
                    e.dropOffset = offset;
                    self->placeView(dropped, self->projection(), offset);
                }
        };
        // start·(1 − t²) falls faster as it goes: at t = 0.5 a quarter of the height is covered.
        entry.drop = Animation::run(
            kDropDuration, [setOffset, start](double t) { setOffset(start * (1 - t * t)); },
            [setOffset, self, dropped](bool) {
                // Landing at exactly 0 keeps frame timing from leaving the pin off its place.
                setOffset(0);
                if (self)
                    for (Entry& e : self->m_entries)
                        if (e.view == dropped)
                            e.drop = 0;
            });
    }
    // Placed at once with the first offset, so the view does not flash at its resting place before
    // the first frame.
    placeView(view, projection, m_entries.back().dropOffset);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    for (const auto& annotation : annotations) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.annotation == annotation; });
        if (it == m_entries.end())
            continue;
        // Copied because erase invalidates it.
        Entry entry = *it;
        m_entries.erase(it);
        // Drops every connection from the annotation to this view, including the one made in
        // addAnnotation.
        disconnect(annotation.get(), nullptr, this, nullptr);
        if (entry.drop)
            Animation::cancel(entry.drop);
        if (m_selected.lock() == annotation)
            deselect();
        if (entry.view) {
            entry.view->hide();
            removeFromSuperview(entry.view);
        }
    }
    update();
}

std::vector<std::shared_ptr<Annotation>> MapView::annotations() const {
    std::vector<std::shared_ptr<Annotation>> list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list.push_back(entry.annotation);
    return list;
}

AnnotationView* MapView::viewFor(const std::shared_ptr<Annotation>& annotation) const {
    // m_userView may be null when the mark is drawn by MapPainter.
    if (annotation && annotation == m_userAnnotation)
        return m_userView;
    for (const Entry& entry : m_entries)
        if (entry.annotation == annotation)
            return entry.view;
    return nullptr;
}

void MapView::selectAnnotation(const std::shared_ptr<Annotation>& annotation) {
    AnnotationView* view = viewFor(annotation);
    // An unknown annotation, a view without a callout or an empty title closes the open callout
    // instead.
    if (!view || !view->canShowCallout() || annotation->title().isEmpty()) {
        deselect();
        return;
    }
    m_selected = annotation;
    // The callout is made once and reused; the QPointer turns null if it is deleted.
    if (!m_callout)
        m_callout = new CalloutView(this);
    m_callout->setTitle(annotation->title());
    m_callout->raise();
    m_callout->show();
    placeCallout();
}

void MapView::deselect() {
    m_selected.reset();
    if (m_callout)
        m_callout->hide();
}

void MapView::placeView(AnnotationView* view, const MapProjection& projection, double dropOffset) {
    if (!view)
        return;
    // A view without an annotation takes the phone's coordinate.
    const Coordinate coordinate =
        view->annotation() ? view->annotation()->coordinate() : m_userAnnotation->coordinate();
    if (!coordinate.isValid()) {
        view->hide();
        return;
    }
    // An annotation's view shows wherever it has a place; the phone's mark has its own switch.
    if (view->annotation())
        view->show();
    // Subtracting anchorPoint puts that point of the view on the spot; dropOffset lifts it during
    // a drop.
    const QPointF spot =
        projection.pointForCoordinate(coordinate) - view->anchorPoint() + QPointF(0, dropOffset);
    // Far-away places stay far away without overflowing the widget's integer geometry.
    const double limit = 1e6;
    view->move(QPoint(int(std::lround(std::clamp(spot.x(), -limit, limit))),
                      int(std::lround(std::clamp(spot.y(), -limit, limit)))));
}

void MapView::placeCallout() {
    auto selected = m_selected.lock();
    AnnotationView* view = viewFor(selected);
    if (!m_callout || !selected || !view)
        return;
    // Centred over the anchor's x at the view's top edge, overlapping it by 2 points.
    const QPoint top = view->geometry().topLeft() + QPoint(int(view->anchorPoint().x()), 0);
    m_callout->move(top.x() - m_callout->width() / 2, top.y() - m_callout->height() + 2);
}

// The callout goes last because it follows the selected view's new geometry.
void MapView::placeViews() {
    const MapProjection projection = this->projection();
    for (const Entry& entry : m_entries)
        placeView(entry.view, projection, entry.dropOffset);
    if (m_userView) {
        m_userView->setVisible(m_showsUserLocation &&
                               m_userAnnotation->userLocation().location.has_value());
        placeView(m_userView, projection, 0);
    }
    placeCallout();
}

// Overlays and tiles

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
    // Duplicates are ignored; overlays draw in the order added.
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
        return;
    m_overlays.push_back(overlay);
    update();
}

// Takes its list by value: the caller may pass overlays() itself.
void MapView::removeOverlays(std::vector<std::shared_ptr<Overlay>> overlays) {
    // std::erase removes every equal entry.
    for (const auto& overlay : overlays)
        std::erase(m_overlays, overlay);
    update();
}

void MapView::setTileSource(std::shared_ptr<TileSource> source) {
    m_tileSource = std::move(source);
    update();
}

void MapView::viewWillDisappear() {
    // Centre and zoom land on their targets; the press state is cleared so a release after the
    // view returns neither pans nor presses a button.
    if (m_centring) {
        stopCentring();
        setCenterNow(m_centringTarget);
    }
    if (m_zooming) {
        Animation::cancel(std::exchange(m_zooming, 0));
        setZoomNow(m_zoomTarget);
    }
    for (Entry& entry : m_entries)
        if (entry.drop)
            Animation::cancel(std::exchange(entry.drop, 0));
    m_pressed = m_dragging = false;
    m_pressedControl = Control::None;
    deselect();
    placeViews();
    update();
}

// Geometry of the shown part and the controls

QRect MapView::shownBounds() const {
    QRect bounds = rect();
    QPoint offset;
    const QWidget* widget = this;
    // Walks up to the window, accumulating this view's offset and intersecting each ancestor's
    // rect moved into this view's points. A view 500 high at y = -100 in a parent 300 high keeps
    // (0, 100, w, 300).
    while (!widget->isWindow() && widget->parentWidget()) {
        offset += widget->pos();
        widget = widget->parentWidget();
        bounds &= widget->rect().translated(-offset);
    }
    // When nothing is visible the whole rect is used, so the projection and buttons never rest on
    // an empty rect.
    return bounds.isEmpty() ? rect() : bounds;
}

void MapView::refreshShownBounds() {
    const QRect shown = shownBounds();
    if (shown == m_shown)
        return;
    m_shown = shown;
    placeViews();
}

double MapView::gridStep() const {
    // At zoom 15 the world is 8388608 points, so one point spans about 4.29e-5 degrees; times 72
    // is about 0.0031, rounded up to a step of 0.005.
    return MapScale::gridStep(360.0 / projection().worldSize());
}

MapScale::ScaleBar MapView::scaleBar() const {
    return MapScale::scaleBar(projection().metresPerPoint());
}

QRect MapView::zoomInButtonRect() const {
    const QRect shown = m_shown.isValid() ? m_shown : rect();
    // QRect::right() is left + width − 1, hence the + 1. In a 400-wide view the button spans x 356
    // to 389, leaving 10 points to the edge.
    return QRect(shown.right() - kMargin - kButtonSize + 1,
                 shown.bottom() - kMargin - 2 * kButtonSize + 1, kButtonSize, kButtonSize);
}

QRect MapView::zoomOutButtonRect() const {
    return zoomInButtonRect().translated(0, kButtonSize);
}

MapView::Control MapView::controlAt(const QPointF& point) const {
    if (zoomInButtonRect().contains(point.toPoint()))
        return Control::ZoomIn;
    if (zoomOutButtonRect().contains(point.toPoint()))
        return Control::ZoomOut;
    return Control::None;
}

// Drawing

void MapView::paintEvent(QPaintEvent*) {
    // An ancestor moving or resizing sends this view no event, so each paint measures the shown
    // part first.
    refreshShownBounds();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MapProjection projection = this->projection();
    const QRectF shown(m_shown.isValid() ? m_shown : rect());
    // The ground covers the whole rect, as the opaque-paint attribute requires; the grid, scale
    // bar and buttons keep to the shown part, and the buttons go last so that they lie over
    // everything this method draws.
    MapPainter::drawGround(painter, QRectF(rect()), m_tileSource.get(), projection);
    MapPainter::drawGrid(painter, shown, projection, gridStep(), m_tileSource != nullptr);
    for (const auto& overlay : m_overlays)
        overlay->draw(painter, projection);
    const UserLocation& data = m_userAnnotation->userLocation();
    // MapPainter draws the mark only when no delegate gave a view for it.
    if (m_showsUserLocation && !m_userView && data.location)
        MapPainter::drawUserMark(painter, projection.pointForCoordinate(*data.location),
                                 data.heading);
    MapPainter::drawScaleBar(painter, shown, scaleBar());
    const auto pressed = m_pressedControl == Control::ZoomIn    ? MapPainter::Pressed::ZoomIn
                         : m_pressedControl == Control::ZoomOut ? MapPainter::Pressed::ZoomOut
                                                                : MapPainter::Pressed::None;
    MapPainter::drawZoomButtons(painter, zoomInButtonRect(), zoomOutButtonRect(), pressed,
                                m_zoomLevel<kMaxZoomLevel, m_zoomLevel> kMinZoomLevel);
}

// Events

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshShownBounds();
}

void MapView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    refreshShownBounds();
}

void MapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshShownBounds();
}

void MapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        refreshShownBounds();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A button press only highlights; the zoom happens on release over the same button.
    m_pressedControl = controlAt(event->position());
    if (m_pressedControl != Control::None) {
        update();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = event->position();
    // The centre is kept in the unit square, so each move is measured from the press rather than
    // summed from deltas.
    m_pressCenter = unitPoint(m_center);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPointF moved = event->position() - m_pressPoint;
    // A move under kDragThreshold points keeps it a tap.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < kDragThreshold)
        return;
    if (!m_dragging) {
        m_dragging = true;
        stopCentring();
    }
    // Subtracting the move makes the map follow the pointer: dragging 100 points right at zoom 15
    // shifts the centre 100/8388608 of the world west.
    setCenterNow(unitCoordinate(m_pressCenter - moved / projection().worldSize()));
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pressedControl != Control::None) {
        const Control control = std::exchange(m_pressedControl, Control::None);
        update();
        // Released off the button, nothing happens.
        if (controlAt(event->position()) == control)
            control == Control::ZoomIn ? zoomIn() : zoomOut();
        return;
    }
    if (!m_pressed)
        return;
    m_pressed = false;
    // A drag's release ends here without selecting.
    if (std::exchange(m_dragging, false))
        return;
    // A tap: the topmost pin under it opens its callout; anywhere else closes it.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->view && !it->view->isHidden() &&
            it->view->geometry().contains(event->position().toPoint())) {
            selectAnnotation(it->annotation);
            return;
        }
    deselect();
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a button is ignored; its press and release already acted.
    if (event->button() != Qt::LeftButton || controlAt(event->position()) != Control::None)
        return;
    zoomAround(event->position(), std::floor(m_zoomLevel + 1 + 1e-9));
}

void MapView::wheelEvent(QWheelEvent* event) {
    // angleDelta counts 120 per wheel notch, so one notch changes the level by kWheelZoomStep;
    // trackpads give fractions.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    zoomAround(event->position(), m_zoomLevel + notches * kWheelZoomStep);
    event->accept();
}

} // namespace kit
