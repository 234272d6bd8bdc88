/*
 * Forwards the sleep to whichever Clock is current.
 */
#include "kit/ui/Sleep.h"

#include "kit/foundation/Clock.h"

namespace kit {

void sleepForTimeInterval(double seconds) {
    Clock::current().sleep(seconds);
}

} // namespace kit
