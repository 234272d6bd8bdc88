#pragma once

#include <memory>

namespace kit {

class TileSource;

// The map kit's engine, made once at launch and kept for the life of the process. Map views
// made while one runs take its tile source; without a manager (or a tile source) they draw
// their own calm ground. Main thread only.
class MapManager {
public:
    MapManager();
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // The manager made last, while it exists; nothing otherwise.
    static MapManager* running();

    const std::shared_ptr<TileSource>& tileSource() const { return m_tileSource; }
    void setTileSource(std::shared_ptr<TileSource> source) { m_tileSource = std::move(source); }

private:
    std::shared_ptr<TileSource> m_tileSource;
};

} // namespace kit
