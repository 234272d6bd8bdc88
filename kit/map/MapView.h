#pragma once

#include "kit/map/AnnotationView.h"
#include "kit/map/CalloutView.h"
#include "kit/map/Coordinate.h"
#include "kit/map/MapProjection.h"
#include "kit/map/MapScale.h"
#include "kit/map/UserLocation.h"
#include "kit/ui/Animation.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace kit {

class Annotation;
class MapView;
class Overlay;
class TileSource;
class UserLocationAnnotation;

// The receiver of a map view's callbacks, held weakly by the map view.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view that draws annotation, asked when the annotation is added (and for the phone's
    // position mark when its display is switched on). Nothing gives the map's own view: a red
    // pin, or the blue position mark.
    virtual std::unique_ptr<AnnotationView>
    viewForAnnotation(MapView& mapView, const std::shared_ptr<Annotation>& annotation) = 0;
};

// How the map follows the phone: not at all (the plain mode), or by centring on every position.
enum class UserTrackingMode { None = 0, Follow = 1 };

// A map of the area around its centre (in the map's coordinate system): a calm ground (or a tile
// source's), a latitude/longitude grid with labels, overlays, annotation views, the phone's
// position mark with its heading, a scale bar and zoom buttons. The wheel, a double tap and the
// buttons zoom; a drag pans; a tap on a pin opens its callout. The controls and the centre keep
// to the part of the view its ancestors show. Animations run on the kit clock. Main thread only.
class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoomLevel = 3;
    static constexpr double kMaxZoomLevel = 19;
    static constexpr double kDefaultZoomLevel = 15;
    static constexpr double kWheelZoomStep = 0.5; // per notch of the wheel
    static constexpr double kCentringDuration = 0.35;
    static constexpr double kZoomDuration = 0.25;
    static constexpr double kDropDuration = 0.35;
    static constexpr double kDragThreshold = 4; // points a touch moves before it pans

    explicit MapView(const QRect& frame = {}, QWidget* parent = nullptr);
    ~MapView() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MapViewDelegate> delegate() const { return m_delegate.lock(); }

    Coordinate centerCoordinate() const { return m_center; }
    // Puts coordinate in the middle of the shown part; an invalid coordinate is ignored. An
    // animated move ends at once when the distance exceeds a few screens.
    void setCenterCoordinate(const Coordinate& coordinate, Animated animated);
    double zoomLevel() const { return m_zoomLevel; }
    // Zoom levels are clamped to kMinZoomLevel..kMaxZoomLevel; the centre stays.
    void setZoomLevel(double level, Animated animated = Animated::No);
    void zoomIn();
    void zoomOut();

    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool shows);
    UserTrackingMode userTrackingMode() const { return m_trackingMode; }
    void setUserTrackingMode(UserTrackingMode mode) { m_trackingMode = mode; }
    // Moves the position mark to data's position and turns it to data's heading.
    void updateLocationData(const UserLocation& data);
    const std::shared_ptr<UserLocationAnnotation>& userLocationAnnotation() const {
        return m_userAnnotation;
    }

    void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    std::vector<std::shared_ptr<Annotation>> annotations() const;
    // The view drawing annotation (the position mark's when the delegate gave one), or nothing.
    AnnotationView* viewFor(const std::shared_ptr<Annotation>& annotation) const;
    // Opens the callout of annotation (when its view shows one); nothing closes it.
    void selectAnnotation(const std::shared_ptr<Annotation>& annotation);
    std::shared_ptr<Annotation> selectedAnnotation() const { return m_selected.lock(); }
    // The open callout, or nothing.
    QWidget* calloutView() const { return m_callout; }

    void addOverlay(const std::shared_ptr<Overlay>& overlay);
    void removeOverlays(std::vector<std::shared_ptr<Overlay>> overlays);
    const std::vector<std::shared_ptr<Overlay>>& overlays() const { return m_overlays; }

    // The running map manager's source when the view is made; nothing draws the calm ground.
    void setTileSource(std::shared_ptr<TileSource> source);
    const std::shared_ptr<TileSource>& tileSource() const { return m_tileSource; }

    // The view leaves the screen: animations jump to their end and the callout closes.
    void viewWillDisappear();

    MapProjection projection() const;
    // The part of the view that its ancestors show, in its own points.
    QRect shownBounds() const;
    double gridStep() const;
    MapScale::ScaleBar scaleBar() const;
    QRect zoomInButtonRect() const;
    QRect zoomOutButtonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Entry {
        std::shared_ptr<Annotation> annotation;
        QPointer<AnnotationView> view;
        double dropOffset = 0;
        Animation::Id drop = 0;
    };
    enum class Control { None, ZoomIn, ZoomOut };

    std::unique_ptr<AnnotationView> askDelegate(const std::shared_ptr<Annotation>& annotation);
    void placeViews();
    void placeView(AnnotationView* view, const MapProjection& projection, double dropOffset);
    void placeCallout();
    void deselect();
    void setCenterNow(const Coordinate& coordinate);
    void setZoomNow(double level);
    void zoomAround(const QPointF& point, double level);
    void stopCentring();
    void refreshShownBounds();
    Control controlAt(const QPointF& point) const;

    Coordinate m_center;
    double m_zoomLevel = kDefaultZoomLevel;
    std::weak_ptr<MapViewDelegate> m_delegate;
    std::vector<Entry> m_entries;
    std::vector<std::shared_ptr<Overlay>> m_overlays;
    std::shared_ptr<TileSource> m_tileSource;
    std::shared_ptr<UserLocationAnnotation> m_userAnnotation;
    QPointer<AnnotationView> m_userView;
    bool m_showsUserLocation = false;
    UserTrackingMode m_trackingMode = UserTrackingMode::None;
    std::weak_ptr<Annotation> m_selected;
    QPointer<CalloutView> m_callout;
    QRect m_shown;

    Animation::Id m_centring = 0;
    Coordinate m_centringTarget;
    Animation::Id m_zooming = 0;
    double m_zoomTarget = kDefaultZoomLevel;

    Control m_pressedControl = Control::None;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QPointF m_pressCenter; // the centre's normalised world point at the press
};

} // namespace kit
