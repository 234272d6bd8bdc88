// The user-location service: deliveries on a later turn of the run loop, the heading after the
// position, failures, stopping, and a receiver that is held weakly.

#include "tests/map/MapFixture.h"

#include "kit/map/CoordinateConverter.h"
#include "kit/map/LocationService.h"
#include "kit/ui/Device.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using kit::LocationService;
using kit::UserLocation;

// Records every callback; onLocation runs inside the location callback.
class Receiver : public kit::LocationServiceDelegate {
public:
    void didUpdateUserLocation(const std::shared_ptr<const UserLocation>& u) override {
        events.push_back("location");
        locations.push_back(u);
        if (onLocation)
            onLocation();
    }
    void didUpdateUserHeading(const std::shared_ptr<const UserLocation>& u) override {
        events.push_back("heading");
        headings.push_back(u);
    }
    void didFailToLocateUser(const kit::LocationError& error) override {
        events.push_back("failure");
        failures.push_back(error);
    }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<const UserLocation>> locations;
    std::vector<std::shared_ptr<const UserLocation>> headings;
    std::vector<kit::LocationError> failures;
    std::function<void()> onLocation;
};

class LocationServiceTest : public MapFixture {
protected:
    std::shared_ptr<LocationService> startedService() {
        auto service = LocationService::make();
        service->setDelegate(m_receiver);
        service->start();
        return service;
    }
    std::shared_ptr<Receiver> m_receiver = std::make_shared<Receiver>();
};

// Nothing during the start itself; the position (in the map's coordinate system, with the
// compass heading) on the next turn; then the heading.
TEST_F(LocationServiceTest, DeliversThePhonesPositionOnALaterTurnThenTheHeading) {
    kit::Device::setPosition(31.2304, 121.4737);
    kit::LocationService::setCompassHeading(45.0);
    auto service = startedService();
    EXPECT_TRUE(service->isRunning());
    EXPECT_TRUE(m_receiver->events.empty());

    clock().runPending();
    ASSERT_EQ(m_receiver->events, (std::vector<std::string>{"location", "heading"}));
    const kit::Coordinate expected = kit::CoordinateConverter::toMapCoordinate({31.2304, 121.4737});
    ASSERT_TRUE(m_receiver->locations[0] && m_receiver->locations[0]->location);
    EXPECT_EQ(*m_receiver->locations[0]->location, expected);
    EXPECT_EQ(m_receiver->locations[0]->heading, 45.0);
    EXPECT_EQ(*m_receiver->headings[0]->location, expected);

    // A compass change reaches the running service; nothing else comes by itself.
    clock().advance(60);
    EXPECT_EQ(m_receiver->events.size(), 2u);
    kit::LocationService::setCompassHeading(90.0);
    clock().runPending();
    ASSERT_EQ(m_receiver->events.size(), 3u);
    EXPECT_EQ(m_receiver->events.back(), "heading");
    EXPECT_EQ(m_receiver->headings.back()->heading, 90.0);

    service->stop();
    kit::LocationService::setCompassHeading(180.0);
    clock().advance(1);
    EXPECT_EQ(m_receiver->events.size(), 3u);
}

// A receiver that stops the service in its location callback gets one position per start and
// no heading; a new start brings one more position.
TEST_F(LocationServiceTest, StoppingInTheLocationCallbackEndsTheDeliveries) {
    kit::Device::setPosition(39.9, 116.4);
    std::shared_ptr<LocationService> service;
    m_receiver->onLocation = [&] { service->stop(); };
    service = startedService();
    service->start(); // already running: no second delivery
    clock().advance(1);
    EXPECT_EQ(m_receiver->events, (std::vector<std::string>{"location"}));
    EXPECT_FALSE(service->isRunning());

    service->start();
    clock().advance(1);
    EXPECT_EQ(m_receiver->events, (std::vector<std::string>{"location", "location"}));
}

TEST_F(LocationServiceTest, StoppedBeforeTheTurnDeliversNothing) {
    kit::Device::setPosition(39.9, 116.4);
    auto service = startedService();
    service->stop();
    clock().advance(1);
    EXPECT_TRUE(m_receiver->events.empty());
}

// Without a position of the phone the receiver hears of the failure, and of nothing else; the
// failure ends the run, so the next start tries again.
TEST_F(LocationServiceTest, APhoneWithoutPositionReportsAFailure) {
    auto service = startedService();
    clock().runPending();
    ASSERT_EQ(m_receiver->events, (std::vector<std::string>{"failure"}));
    EXPECT_EQ(m_receiver->failures[0].code, kit::LocationError::Code::LocationUnknown);
    EXPECT_FALSE(m_receiver->failures[0].description.isEmpty());
    kit::LocationService::setCompassHeading(10.0);
    clock().advance(1);
    EXPECT_EQ(m_receiver->events.size(), 1u);
    EXPECT_FALSE(service->isRunning());

    service->start();
    clock().runPending();
    EXPECT_EQ(m_receiver->events, (std::vector<std::string>{"failure", "failure"}));
    kit::Device::setPosition(39.9, 116.4);
    service->start();
    clock().runPending();
    EXPECT_EQ(m_receiver->events,
              (std::vector<std::string>{"failure", "failure", "location", "heading"}));
}

// The service never keeps its receiver alive and never reaches one that is gone; a service
// released before its turn delivers nothing either.
TEST_F(LocationServiceTest, HoldsItsReceiverWeakly) {
    kit::Device::setPosition(39.9, 116.4);
    auto service = startedService();
    std::weak_ptr<Receiver> watched = m_receiver;
    m_receiver.reset();
    EXPECT_TRUE(watched.expired());
    clock().advance(1);
    EXPECT_EQ(service->delegate(), nullptr);

    auto other = std::make_shared<Receiver>();
    auto released = LocationService::make();
    released->setDelegate(other);
    released->start();
    released.reset();
    clock().advance(1);
    EXPECT_TRUE(other->events.empty());
}

} // namespace
