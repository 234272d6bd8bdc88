#pragma once

#include "kit/foundation/Value.h"
#include "kit/map/LocationService.h"
#include "kit/map/MapView.h"
#include "kit/ui/ViewController.h"

#include "ui_KJContactViewController.h"

#include <memory>

namespace kit {
class Timer;
struct Notification;
} // namespace kit

// The find-car tab of the tab container: the car's last reported position as a purple pin on
// the shared map, beside the phone's own position. Rebuilds the pin on appearing and every 30
// seconds for the rest of the process (the refresh keeps the screen alive), converting the
// stored satellite coordinate into the map's; with no stored position it shows a fixed place and,
// while its tab is shown, an alert. Centres once on the phone, then where the container asks.
// Main thread only.
class KJContactViewController : public kit::ViewController,
                                public kit::MapViewDelegate,
                                public kit::LocationServiceDelegate {
public:
    static constexpr double kRefreshInterval = 30;
    // Where the pin stands when no car position is stored (in the map's coordinate system).
    static constexpr kit::Coordinate kFallbackCoordinate{39.915, 116.404};

    KJContactViewController();
    ~KJContactViewController() override;

    // The 30-second refresh, the shared map view (this screen's view from now on) and location
    // service, and the "UpdateCarlocation" observer.
    void viewDidLoad() override;
    // Takes the shared map's callbacks again, then rebuilds.
    void viewWillAppear(kit::Animated animated) override;
    // Tells the shared map that it will disappear and leaves it without a receiver.
    void viewDidDisappear(kit::Animated animated) override;

    // The rebuild: a new car annotation from the stored position, the centring asked for.
    void getCarLocation();
    // The refresh's tick.
    void uploadLocation();
    // "UpdateCarlocation": the car annotation moves to the notification's location, unconverted.
    void handleCarLocationUpdated(const kit::Notification& notification);

    // Map kit callbacks.
    void didUpdateUserLocation(const std::shared_ptr<const kit::UserLocation>& u) override;
    void didUpdateUserHeading(const std::shared_ptr<const kit::UserLocation>& u) override;
    void didFailToLocateUser(const kit::LocationError& error) override;
    std::unique_ptr<kit::AnnotationView>
    viewForAnnotation(kit::MapView& mapView,
                      const std::shared_ptr<kit::Annotation>& annotation) override;

    // Set by the tab container: centre on the phone (yes) or on the car (no) when asked; centre
    // once at the next rebuild; the find-car tab is the one shown (alerts only then).
    bool findCar() const { return m_findCar; }
    void setFindCar(bool findCar) { m_findCar = findCar; }
    bool isReash() const { return m_isReash; }
    void setIsReash(bool isReash) { m_isReash = isReash; }
    bool isContact() const { return m_isContact; }
    void setIsContact(bool isContact) { m_isContact = isContact; }
    // No car position is stored; every rebuild sets it and clears it again.
    bool isFindCar() const { return m_isFindCar; }
    void setIsFindCar(bool isFindCar) { m_isFindCar = isFindCar; }
    // The one-time centring on the phone has been done.
    bool isFirst() const { return m_isFirst; }
    void setIsFirst(bool isFirst) { m_isFirst = isFirst; }
    const kit::Dictionary& locationInfo() const { return m_locationInfo; }
    void setLocationInfo(kit::Dictionary info) { m_locationInfo = std::move(info); }

    // The 30-second refresh (nothing stops it; tests end it by hand).
    std::shared_ptr<kit::Timer> refreshTimer() const { return m_refreshTimer.lock(); }

private:
    Ui::KJContactViewController m_ui;
    bool m_findCar = false;
    bool m_isReash = false;
    bool m_isContact = false;
    bool m_isFindCar = false;
    bool m_isFirst = false;
    kit::Dictionary m_locationInfo;
    std::weak_ptr<kit::Timer> m_refreshTimer;
};
