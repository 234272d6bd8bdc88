#pragma once

#include "tests/ui/UiFixture.h"

#include "kit/map/LocationService.h"
#include "kit/ui/Device.h"
#include "resources/Resources.h"

// The map kit's tests: the UI fixture with the images, the phone without a position and the
// compass pointing north, as the kit starts.
class MapFixture : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        evremoteInitResources();
        kit::Device::clearPosition();
        kit::LocationService::setCompassHeading(0.0);
    }
    void TearDown() override {
        kit::Device::clearPosition();
        kit::LocationService::setCompassHeading(0.0);
        UiFixture::TearDown();
    }
};
