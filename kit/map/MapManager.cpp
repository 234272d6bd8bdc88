/*
 * Records the latest manager made as the running one.
 */
#include "kit/map/MapManager.h"

#include "kit/map/TileSource.h"

namespace kit {

namespace {
MapManager*& current() {
    static MapManager* manager = nullptr;
    return manager;
}
} // namespace

MapManager::MapManager() {
    current() = this;
}

MapManager::~MapManager() {
    // Clears only its own entry, so destroying an older manager leaves a newer one running.
    if (current() == this)
        current() = nullptr;
}

MapManager* MapManager::running() {
    return current();
}

} // namespace kit
