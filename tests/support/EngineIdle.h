#pragma once

// Whether the shared HTTP engine has finished its work: no operation running and none waiting.
// A test that sent requests pumps until it holds (pumpUntil(testing_support::engineIdle)) so
// that no answer reaches the next test. Header only: the targets that use it link kit_net.

#include "kit/net/HttpEngine.h"

namespace testing_support {

inline bool engineIdle() {
    return kit::HttpEngine::shared().runningCount() == 0 &&
           kit::HttpEngine::shared().waitingCount() == 0;
}

} // namespace testing_support
