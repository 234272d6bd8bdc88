#pragma once

// The demonstration find-car screen as the demonstration container sees it: the container's
// find-car button hands it the find-car state (yes: a requested centring goes to the phone; no:
// to the car). The screen registered as "KJDemoContactViewController" implements it.
class KJDemoFindCarScreen {
public:
    virtual ~KJDemoFindCarScreen() = default;
    virtual void setFindCar(bool findCar) = 0;
};
