/*
 * Keeps each running service in a shared list so a compass change can reach it, and delivers
 * positions and headings through run-loop tasks that hold the service only weakly. A delivery
 * checks the service's state when it runs and again after calling the delegate, because the
 * delegate may stop or restart the service.
 */
#include "kit/map/LocationService.h"

#include "kit/map/CoordinateConverter.h"
#include "kit/ui/Device.h"

#include <algorithm>
#include <vector>

namespace kit {

namespace {

std::optional<double>& heading() {
    // Shared by all services; starts at north, and nothing means no compass.
    static std::optional<double> degrees = 0.0;
    return degrees;
}

// The services that are running, to hear of compass changes.
std::vector<std::weak_ptr<LocationService>>& runningServices() {
    // Weak entries never keep a service alive; expired ones are dropped by start() and stop().
    static std::vector<std::weak_ptr<LocationService>> services;
    return services;
}

} // namespace

std::shared_ptr<LocationService> LocationService::make() {
    // The private constructor, reached only here, makes a shared_ptr own every service, as
    // weak_from_this() and shared_from_this() require.
    return std::shared_ptr<LocationService>(new LocationService);
}

LocationService::~LocationService() = default;

void LocationService::setDelegate(std::weak_ptr<LocationServiceDelegate> delegate) {
    m_delegate = std::move(delegate);
}

void LocationService::start() {
    if (m_running)
        return;
    m_running = true;
    // A restart forgets the last position, so heading updates wait for a new one.
    m_located = false;
    auto& services = runningServices();
    std::erase_if(services, [](const auto& s) { return s.expired(); });
    services.push_back(weak_from_this());
    m_pending = ScheduledTask::after(0, [weak = weak_from_this()] {
        if (auto service = weak.lock())
            service->deliverLocation();
    });
}

void LocationService::stop() {
    m_running = false;
    m_pending.cancel();
    std::erase_if(runningServices(), [this](const auto& s) {
        auto service = s.lock();
        return !service || service.get() == this;
    });
}

std::optional<double> LocationService::compassHeading() {
    return heading();
}

void LocationService::setCompassHeading(std::optional<double> degrees) {
    // A non-finite heading counts as no compass.
    if (degrees && !std::isfinite(*degrees))
        degrees.reset();
    if (heading() == degrees)
        return;
    heading() = degrees;
    const auto services = runningServices();
    for (const auto& weak : services)
        if (auto service = weak.lock(); service && service->m_located && service->m_running)
            service->m_pending = ScheduledTask::after(0, [weak] {
                if (auto s = weak.lock())
                    s->deliverHeading();
            });
}

std::shared_ptr<const UserLocation> LocationService::current() const {
    auto location = std::make_shared<UserLocation>();
    if (Device::hasPosition())
        location->location =
            CoordinateConverter::toMapCoordinate({Device::latitude(), Device::longitude()});
    location->heading = heading();
    return location;
}

// The receiver may stop, restart or release the service from its callback; the service stays
// alive for the call and looks at its state afresh afterwards.
void LocationService::deliverLocation() {
    auto self = shared_from_this();
    if (!m_running)
        return;
    auto delegate = m_delegate.lock();
    if (!Device::hasPosition()) {
        stop(); // a failure ends the run: the next start() tries again
        if (delegate)
            delegate->didFailToLocateUser({LocationError::Code::LocationUnknown,
                                           QStringLiteral("the phone's position is unknown")});
        return;
    }
    // Set before the callback, so a compass change made from inside it still reaches this service.
    m_located = true;
    if (delegate)
        delegate->didUpdateUserLocation(current());
    // Checked again after the callback: a stop ends the run, and a pending task means a restart's
    // location delivery or a compass change's heading delivery is already queued.
    if (m_running && m_located && !m_pending.isPending())
        m_pending = ScheduledTask::after(0, [weak = weak_from_this()] {
            if (auto service = weak.lock())
                service->deliverHeading();
        });
}

void LocationService::deliverHeading() {
    auto self = shared_from_this();
    // Without a compass there is no heading to report.
    if (!m_running || !m_located || !heading())
        return;
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateUserHeading(current());
}

} // namespace kit
