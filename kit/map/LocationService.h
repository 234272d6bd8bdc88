#pragma once

#include "kit/foundation/ScheduledTask.h"
#include "kit/map/UserLocation.h"

#include <QString>

#include <memory>
#include <optional>

namespace kit {

struct LocationError {
    enum class Code { LocationUnknown };
    Code code = Code::LocationUnknown;
    QString description;
};

// The receiver of a location service's callbacks, held weakly by the service.
class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;
    // The phone's position (and heading, when known). userLocation is never nothing when the
    // service sends it; receivers still accept nothing.
    virtual void didUpdateUserLocation(const std::shared_ptr<const UserLocation>& userLocation) = 0;
    // The heading changed; the position is the last one delivered.
    virtual void didUpdateUserHeading(const std::shared_ptr<const UserLocation>& userLocation) = 0;
    virtual void didFailToLocateUser(const LocationError& error) = 0;
};

// Reports the simulated phone's position (kit::Device's, converted into the map's coordinate
// system) and its compass heading. After start(), on a later turn of the run loop, the receiver
// gets the position, or a failure when the phone has none; while the service still runs, a
// heading update follows, and another at every change of the compass heading. stop() ends the
// deliveries; so does a failure, after which the service is stopped and a new start() tries
// again. Made by make(); main thread only.
class LocationService : public std::enable_shared_from_this<LocationService> {
public:
    static std::shared_ptr<LocationService> make();
    ~LocationService();
    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    void setDelegate(std::weak_ptr<LocationServiceDelegate> delegate);
    std::shared_ptr<LocationServiceDelegate> delegate() const { return m_delegate.lock(); }

    // Starts a stopped service; a running one goes on as it was.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // The simulated compass: the phone's heading in degrees clockwise from true north (north
    // unless set); nothing when the phone has no compass. A change reaches every running
    // service that has delivered a position.
    static std::optional<double> compassHeading();
    static void setCompassHeading(std::optional<double> degrees);

private:
    LocationService() = default;
    void deliverLocation();
    void deliverHeading();
    std::shared_ptr<const UserLocation> current() const;

    std::weak_ptr<LocationServiceDelegate> m_delegate;
    ScheduledTask m_pending;
    bool m_running = false;
    bool m_located = false;
};

} // namespace kit
