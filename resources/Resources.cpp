#include "resources/Resources.h"

#include <QtGlobal>

void evremoteInitResources() {
    // Q_INIT_RESOURCE names a function at global scope, so this function stays outside any
    // namespace. The reference also keeps the linker from dropping the resource data.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}
