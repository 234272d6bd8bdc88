#pragma once

#include "kit/map/Coordinate.h"
#include "kit/map/UserLocation.h"

#include <QRect>
#include <QString>

#include <memory>

namespace kit {
class Annotation;
class AnnotationView;
class LocationService;
class LocationServiceDelegate;
class MapView;
class MapViewDelegate;
class PointAnnotation;
class ViewController;
struct Notification;
} // namespace kit

// The map objects that exist once for the whole process and that both find-car screens drive:
// the map view, the location service, the car's annotation and the phone's last position. Each
// find-car screen's loading replaces the map view (which becomes that screen's view) and the
// location service; a screen loaded earlier keeps its own, older map view. The objects hold
// their receivers weakly, so nothing reaches a screen that is gone. Main thread only.
class FindCarMap {
public:
    // The map view's frame as the screens make it.
    static constexpr QRect kMapFrame{0, 0, 320, 480};
    // The car's pin: its title, its view's reuse identifier.
    static inline const QString kCarTitle = QStringLiteral("车在这里");
    static inline const QString kPinReuseIdentifier = QStringLiteral("myAnnotation");

    static kit::MapView* sharedMapView();
    static const std::shared_ptr<kit::LocationService>& sharedLocationService();
    static const std::shared_ptr<kit::PointAnnotation>& carAnnotation();
    static void setCarAnnotation(std::shared_ptr<kit::PointAnnotation> annotation);
    // The last user-location object the service delivered, or nothing.
    static const std::shared_ptr<const kit::UserLocation>& lastUserLocation();
    // The coordinate of lastUserLocation's location: latitude 0, longitude 0 while none.
    static kit::Coordinate lastUserCoordinate();

    // The loading steps both screens share: a new map view of kMapFrame (the phone's position
    // display off, the plain tracking mode, the display on, mapReceiver as its receiver) becomes
    // screen's view and sharedMapView; a new location service with locationReceiver as its
    // receiver becomes sharedLocationService and is started.
    static void loadMap(kit::ViewController& screen,
                        std::weak_ptr<kit::MapViewDelegate> mapReceiver,
                        std::weak_ptr<kit::LocationServiceDelegate> locationReceiver);

    // The rebuilding steps both screens share: empties sharedMapView of overlays and
    // annotations, starts sharedLocationService, sets the map to the plain tracking mode with
    // the phone's position shown, and puts a new car annotation (kCarTitle) at pin on it, which
    // becomes carAnnotation. Without a map view only the service and the annotation.
    static void placeCar(const kit::Coordinate& pin);
    // The disappearing step both screens share: sharedMapView is told and loses its receiver.
    static void releaseMap();

    // The stored car position ("lat" and "lon" read as text, 0 for no leading number), as the
    // satellites give it.
    static kit::Coordinate storedCarPosition();

    // The answers both screens give. A location update stores u as lastUserLocation and, when u
    // is something, moves the phone's mark and stops the service; a heading update turns the
    // mark; "UpdateCarlocation" with a car location moves carAnnotation there, unconverted.
    static void userLocationUpdated(const std::shared_ptr<const kit::UserLocation>& u);
    static void userHeadingUpdated(const std::shared_ptr<const kit::UserLocation>& u);
    static void carLocationUpdated(const kit::Notification& notification);
    // A fresh purple pin for a point annotation; nothing for any other annotation.
    static std::unique_ptr<kit::AnnotationView>
    pinViewFor(const std::shared_ptr<kit::Annotation>& annotation, bool animatesDrop);

    // Tests: forgets every shared object.
    static void reset();
};
