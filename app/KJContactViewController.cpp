/*
 * Shows the car on the shared find-car map. Load starts a repeating timer, loads the map and
 * observes car-location updates. Appearing makes this screen the map's delegate and rebuilds the
 * pin, and disappearing releases the map. getCarLocation converts the stored position to a map
 * coordinate, falls back to kFallbackCoordinate when none is stored, and recentres the map once at
 * first and once per refresh request. Map-kit callbacks are passed straight to FindCarMap.
 */
#include "app/KJContactViewController.h"

#include "app/AppNames.h"
#include "app/FindCarMap.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/map/CoordinateConverter.h"
#include "service/KJUTilePrject.h"

namespace {
const QString kAlertTitle = QStringLiteral("温馨提示");
const QString kNoPositionMessage = QStringLiteral("当前网络环境差，无法定位");
} // namespace

KJContactViewController::KJContactViewController() {
    useForm(m_ui);
}

KJContactViewController::~KJContactViewController() = default;

// Load

void KJContactViewController::viewDidLoad() {
    ViewController::viewDidLoad();

    // Runs until the process ends, holding the screen; the screen keeps only a weak reference.
    m_refreshTimer =
        kit::Timer::scheduled(kRefreshInterval, kit::Repeats::Yes,
                              keepingCallback(&KJContactViewController::uploadLocation));

    FindCarMap::loadMap(*this, self<KJContactViewController>(), self<KJContactViewController>());

    observe(NotificationName::UpdateCarlocation,
            &KJContactViewController::handleCarLocationUpdated);
}

void KJContactViewController::viewWillAppear(kit::Animated animated) {
    ViewController::viewWillAppear(animated);
    if (kit::MapView* map = FindCarMap::sharedMapView())
        map->setDelegate(self<KJContactViewController>());
    getCarLocation();
}

void KJContactViewController::viewDidDisappear(kit::Animated animated) {
    ViewController::viewDidDisappear(animated);
    FindCarMap::releaseMap();
}

// The rebuild

void KJContactViewController::getCarLocation() {
    const kit::Coordinate stored = FindCarMap::storedCarPosition();
    const kit::Coordinate converted = kit::CoordinateConverter::toMapCoordinate(stored);
    kit::Coordinate pin;
    // A stored 0,0 counts as no position: the pin goes to kFallbackCoordinate and m_isFindCar asks
    // for the no-position alert below.
    if (stored.latitude == 0 && stored.longitude == 0) {
        m_isFindCar = true;
        pin = kFallbackCoordinate;
    } else {
        m_isFindCar = false;
        pin = converted;
    }
    FindCarMap::placeCar(pin);
    kit::MapView* map = FindCarMap::sharedMapView();

    // Centres on the user's last coordinate only while m_isFirst is false, then sets it, so later
    // rebuilds skip this.
    if (!m_isFirst) {
        if (map)
            map->setCenterCoordinate(FindCarMap::lastUserCoordinate(), kit::Animated::Yes);
        m_isFirst = true;
    }

    if (m_isFindCar) {
        if (m_isContact)
            KJUTilePrject::showAlertView(kAlertTitle, kNoPositionMessage, nullptr);
        m_isFindCar = false;
    }

    if (m_isReash && map)
        map->setCenterCoordinate(m_findCar ? FindCarMap::lastUserCoordinate() : pin,
                                 kit::Animated::Yes);
    // Cleared on every rebuild, so a recentre request is served once and the timer's later
    // rebuilds leave the map where it is.
    m_isReash = false;
}

void KJContactViewController::uploadLocation() {
    getCarLocation();
}

void KJContactViewController::handleCarLocationUpdated(const kit::Notification& notification) {
    FindCarMap::carLocationUpdated(notification);
}

// Map kit callbacks

void KJContactViewController::didUpdateUserLocation(
    const std::shared_ptr<const kit::UserLocation>& u) {
    FindCarMap::userLocationUpdated(u);
}

void KJContactViewController::didUpdateUserHeading(
    const std::shared_ptr<const kit::UserLocation>& u) {
    FindCarMap::userHeadingUpdated(u);
}

void KJContactViewController::didFailToLocateUser(const kit::LocationError&) {}

std::unique_ptr<kit::AnnotationView>
KJContactViewController::viewForAnnotation(kit::MapView&,
                                           const std::shared_ptr<kit::Annotation>& annotation) {
    return FindCarMap::pinViewFor(annotation, false);
}
