/*
 * Keeps the find-car map state in one process-wide record that both screens drive through static
 * calls. loadMap fills the record with a fresh map view and a started location service. placeCar
 * clears the map, restarts the service and pins a new car annotation. The service's first location
 * fix moves the phone's mark and stops the service again. "UpdateCarlocation" notifications then
 * move the pinned annotation, but only after placeCar has created one.
 */
#include "app/FindCarMap.h"

#include "app/CarLocation.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/map/LocationService.h"
#include "kit/map/MapView.h"
#include "kit/map/PinView.h"
#include "kit/map/PointAnnotation.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "service/KJUTilePrject.h"

namespace {

struct SharedObjects {
    kit::ViewRef<kit::MapView> mapView;
    std::shared_ptr<kit::LocationService> locationService;
    std::shared_ptr<kit::PointAnnotation> carAnnotation;
    std::shared_ptr<const kit::UserLocation> lastUserLocation;
};

// Never destroyed: the map view must not outlive the widget system in a static destructor.
SharedObjects& shared() {
    // The record is allocated once and never freed, so no static destructor runs after the widget
    // system has gone.
    static auto* objects = new SharedObjects;
    return *objects;
}

} // namespace

kit::MapView* FindCarMap::sharedMapView() {
    return shared().mapView.get();
}

const std::shared_ptr<kit::LocationService>& FindCarMap::sharedLocationService() {
    return shared().locationService;
}

const std::shared_ptr<kit::PointAnnotation>& FindCarMap::carAnnotation() {
    return shared().carAnnotation;
}

void FindCarMap::setCarAnnotation(std::shared_ptr<kit::PointAnnotation> annotation) {
    shared().carAnnotation = std::move(annotation);
}

const std::shared_ptr<const kit::UserLocation>& FindCarMap::lastUserLocation() {
    return shared().lastUserLocation;
}

kit::Coordinate FindCarMap::lastUserCoordinate() {
    const auto& last = shared().lastUserLocation;
    // A location object that exists but carries no location also yields the default coordinate.
    return last && last->location ? *last->location : kit::Coordinate{};
}

void FindCarMap::loadMap(kit::ViewController& screen,
                         std::weak_ptr<kit::MapViewDelegate> mapReceiver,
                         std::weak_ptr<kit::LocationServiceDelegate> locationReceiver) {
    auto* map = new kit::MapView(kMapFrame);
    shared().mapView = map;
    map->setShowsUserLocation(false);
    map->setUserTrackingMode(kit::UserTrackingMode::None);
    // Turning the position display off before the tracking-mode change and on after leaves the map
    // in the plain mode with the phone's position shown.
    map->setShowsUserLocation(true);
    map->setDelegate(std::move(mapReceiver));
    // The map becomes the screen's view, while the record keeps only a view reference to it.
    screen.setView(map);

    // Each load replaces the record's service; the previous service is not stopped here, only
    // released from the record.
    auto service = kit::LocationService::make();
    shared().locationService = service;
    service->setDelegate(std::move(locationReceiver));
    service->start();
}

void FindCarMap::placeCar(const kit::Coordinate& pin) {
    kit::MapView* map = sharedMapView();
    if (map) {
        // Removing every annotation also removes the previous car pin, so at most one pin made
        // here is on the map.
        map->removeOverlays(map->overlays());
        map->removeAnnotations(map->annotations());
    }
    auto annotation = std::make_shared<kit::PointAnnotation>();
    annotation->setTitle(kCarTitle);

    // The first location fix stops the service, so it is restarted here to get a fresh fix for the
    // rebuilt map.
    if (const auto& service = sharedLocationService())
        service->start();
    if (map) {
        map->setUserTrackingMode(kit::UserTrackingMode::None);
        map->setShowsUserLocation(true);
    }

    // The coordinate is set before the annotation becomes carAnnotation and before it is added to
    // the map.
    annotation->setCoordinate(pin);
    setCarAnnotation(annotation);
    if (map)
        map->addAnnotation(annotation);
}

void FindCarMap::releaseMap() {
    if (kit::MapView* map = sharedMapView()) {
        map->viewWillDisappear();
        // An empty weak pointer detaches the receiver, so the map no longer calls back into the
        // screen that is leaving.
        map->setDelegate({});
    }
}

kit::Coordinate FindCarMap::storedCarPosition() {
    return {KJUTilePrject::stringForKey(KJPreferenceKey::lat).doubleValue(),
            KJUTilePrject::stringForKey(KJPreferenceKey::lon).doubleValue()};
}

void FindCarMap::userLocationUpdated(const std::shared_ptr<const kit::UserLocation>& u) {
    // A null update is stored too, which clears lastUserLocation, and nothing else happens.
    shared().lastUserLocation = u;
    if (!u)
        return;
    if (kit::MapView* map = sharedMapView())
        map->updateLocationData(*u);
    // Stopping after one fix makes each start of the service a single position lookup.
    if (const auto& service = sharedLocationService())
        service->stop();
}

void FindCarMap::userHeadingUpdated(const std::shared_ptr<const kit::UserLocation>& u) {
    if (kit::MapView* map = sharedMapView(); map && u)
        map->updateLocationData(*u);
}

void FindCarMap::carLocationUpdated(const kit::Notification& notification) {
    const auto location = CarLocation::from(notification.object);
    // Notifications that arrive before placeCar has made an annotation, or that carry another
    // object, are ignored.
    if (!location || !carAnnotation())
        return;
    carAnnotation()->setCoordinate({location->latitude(), location->longitude()});
}

std::unique_ptr<kit::AnnotationView>
FindCarMap::pinViewFor(const std::shared_ptr<kit::Annotation>& annotation, bool animatesDrop) {
    // Any other annotation type, such as the phone's own mark, gets no view of this kind.
    if (!std::dynamic_pointer_cast<kit::PointAnnotation>(annotation))
        return nullptr;
    // Each call makes a fresh pin; the reuse identifier is set on it but no existing view is
    // reused here.
    auto pin = std::make_unique<kit::PinView>(annotation, kPinReuseIdentifier);
    pin->setPinColor(kit::PinView::Color::Purple);
    pin->setAnimatesDrop(animatesDrop);
    return pin;
}

void FindCarMap::reset() {
    SharedObjects& objects = shared();
    // The service is stopped before the record is emptied, since clearing the record drops this
    // reference to it.
    if (objects.locationService)
        objects.locationService->stop();
    objects = SharedObjects();
}
