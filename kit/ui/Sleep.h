#pragma once

namespace kit {

// Blocks the main thread for seconds on the kit clock (the manual clock advances instead).
void sleepForTimeInterval(double seconds);

} // namespace kit
