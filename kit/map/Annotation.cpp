#include "kit/map/Annotation.h"

namespace kit {

Annotation::~Annotation() = default;

} // namespace kit
