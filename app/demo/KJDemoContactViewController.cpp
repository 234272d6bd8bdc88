/*
 * The demonstration find-car tab hands map setup, pin views and location callbacks to FindCarMap.
 * The shared map is loaded once in viewDidLoad, rebuilt from the stored car position each time the
 * screen appears, and released when it disappears. Between those points, car-location
 * notifications move the pin through the same helper.
 */
#include "app/demo/KJDemoContactViewController.h"

#include "app/AppNames.h"
#include "app/FindCarMap.h"

#include "kit/foundation/NotificationCenter.h"

KJDemoContactViewController::KJDemoContactViewController() {
    useForm(m_ui);
}

KJDemoContactViewController::~KJDemoContactViewController() = default;

// Load

void KJDemoContactViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The screen's own shared pointer is passed twice, matching its two delegate bases.
    FindCarMap::loadMap(*this, self<KJDemoContactViewController>(),
                        self<KJDemoContactViewController>());
    observe(NotificationName::UpdateCarlocation,
            &KJDemoContactViewController::handleCarLocationUpdated);
}

void KJDemoContactViewController::viewWillAppear(kit::Animated animated) {
    ViewController::viewWillAppear(animated);
    rebuild();
}

void KJDemoContactViewController::viewDidDisappear(kit::Animated animated) {
    ViewController::viewDidDisappear(animated);
    FindCarMap::releaseMap();
}

// The rebuild: the stored position as it is, no fallback, no alert.
void KJDemoContactViewController::rebuild() {
    const kit::Coordinate stored = FindCarMap::storedCarPosition();
    FindCarMap::placeCar(stored);
    kit::MapView* map = FindCarMap::sharedMapView();
    // With no shared map the car pin is still placed, but nothing is centred.
    if (!map)
        return;
    // The centring on the phone always runs first; the second centring goes to the phone again
    // when findCar is set and to the stored car position otherwise.
    map->setCenterCoordinate(FindCarMap::lastUserCoordinate(), kit::Animated::Yes);
    map->setCenterCoordinate(m_findCar ? FindCarMap::lastUserCoordinate() : stored,
                             kit::Animated::Yes);
}

void KJDemoContactViewController::handleCarLocationUpdated(const kit::Notification& notification) {
    FindCarMap::carLocationUpdated(notification);
}

// Map kit callbacks

void KJDemoContactViewController::didUpdateUserLocation(
    const std::shared_ptr<const kit::UserLocation>& u) {
    FindCarMap::userLocationUpdated(u);
}

void KJDemoContactViewController::didUpdateUserHeading(
    const std::shared_ptr<const kit::UserLocation>& u) {
    FindCarMap::userHeadingUpdated(u);
}

// A location failure is ignored, with no alert and no change to the map.
void KJDemoContactViewController::didFailToLocateUser(const kit::LocationError&) {}

std::unique_ptr<kit::AnnotationView>
KJDemoContactViewController::viewForAnnotation(kit::MapView&,
                                               const std::shared_ptr<kit::Annotation>& annotation) {
    return FindCarMap::pinViewFor(annotation, true);
}
