#pragma once

#include "app/demo/KJDemoFindCarScreen.h"

#include "kit/map/LocationService.h"
#include "kit/map/MapView.h"
#include "kit/ui/ViewController.h"

#include "ui_KJDemoContactViewController.h"

#include <memory>

namespace kit {
struct Notification;
}

// The find-car tab of the demonstration container: the stored car position, unconverted, as a
// dropping purple pin on the shared map. Rebuilds only when it appears, centring first on the
// phone and then on the phone or the car as findCar says. Main thread only.
class KJDemoContactViewController : public kit::ViewController,
                                    public KJDemoFindCarScreen,
                                    public kit::MapViewDelegate,
                                    public kit::LocationServiceDelegate {
public:
    KJDemoContactViewController();
    ~KJDemoContactViewController() override;

    // The shared map view (this screen's view from now on), the location service and the
    // "UpdateCarlocation" observer.
    void viewDidLoad() override;
    // The rebuild; the shared map's receiver is left as it is.
    void viewWillAppear(kit::Animated animated) override;
    // Tells the shared map that it will disappear and leaves it without a receiver.
    void viewDidDisappear(kit::Animated animated) override;

    // "UpdateCarlocation": the car annotation moves to the notification's location, unconverted.
    void handleCarLocationUpdated(const kit::Notification& notification);

    // Map kit callbacks.
    void didUpdateUserLocation(const std::shared_ptr<const kit::UserLocation>& u) override;
    void didUpdateUserHeading(const std::shared_ptr<const kit::UserLocation>& u) override;
    void didFailToLocateUser(const kit::LocationError& error) override;
    std::unique_ptr<kit::AnnotationView>
    viewForAnnotation(kit::MapView& mapView,
                      const std::shared_ptr<kit::Annotation>& annotation) override;

    // Set by the demonstration container: centre on the phone (yes) or on the car (no).
    bool findCar() const { return m_findCar; }
    void setFindCar(bool findCar) override { m_findCar = findCar; }

private:
    void rebuild();

    Ui::KJDemoContactViewController m_ui;
    bool m_findCar = false;
};
