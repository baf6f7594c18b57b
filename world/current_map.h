#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/map_file.h"
#include "data/tileset.h"
#include "interpreter/parallel_common_slot.h"
#include "world/game_event.h"

// Tile attribute bits of CurrentMap::tileFlags.
constexpr int32_t kTileBlockDown = 0x1;
constexpr int32_t kTileBlockLeft = 0x2;
constexpr int32_t kTileBlockRight = 0x4;
constexpr int32_t kTileBlockUp = 0x8;
constexpr int32_t kTileClosed = 0xF;
constexpr int32_t kTileBelowDecides = 0x10;
constexpr int32_t kTileQuarter = 0x20;
constexpr int32_t kTileBush = 0x40;
constexpr int32_t kTileCounter = 0x80;
constexpr int32_t kTileTestBelow = 0x200;

// The loaded current map.
struct CurrentMap {
    Tileset tileset;
    MapData mapData;
    int32_t mapId = -1;
    int32_t viewX = 0, viewY = 0;  // quarter pixels
    int32_t scrollDirX = 0, scrollDirY = 0;
    int32_t scrollRemainX = 0, scrollRemainY = 0;
    int32_t scrollSpeedX = 4, scrollSpeedY = 4;
    std::string tilesetImageName;
    std::vector<std::string> autotileImageNames = std::vector<std::string>(32);
    uint8_t refreshPages = 0;
    std::vector<uint8_t> tileTags;
    std::vector<int32_t> tileFlags;
    std::vector<int32_t> tilesetTileFlags;
    std::vector<Game_Event> events;  // in the order of the map's event definitions
    std::vector<ParallelCommonSlot> parallelSlots;
    int32_t frameCounter = 0;
    uint8_t loopHorizontal = 0, loopVertical = 0;
    int32_t shakeOffsetX = 0, shakeOffsetY = 0;
    int32_t shakeStrengthX = 0, shakeSpeedX = 0, shakeStrengthY = 0, shakeSpeedY = 0;
    int32_t shakeFramesX = 0, shakeFramesY = 0;
    int32_t shakePosX = 0, shakePosY = 0;
    int32_t shakeDirX = 0, shakeDirY = 0;
    std::vector<int32_t> savedIntList;
    std::vector<Tileset> tilesets;
    int32_t zoomCenterXTarget = 0, zoomCenterXStart = 0, zoomCenterYTarget = 0, zoomCenterYStart = 0;
    int32_t zoomTarget = 100, zoomStart = 100, zoomFrames = 0, zoomRemaining = 0;
    int32_t zoomCenterX = 0, zoomCenterY = 0, zoomPercent = 100;
    std::map<std::string, int32_t> eventIdByName;
    // Map events by wrapped cell column, so that a step test looks at three columns instead of
    // every event; rebuilt whenever it no longer matches `events`.
    std::vector<std::vector<int32_t>> eventColumns;
    const Game_Event* eventColumnsData = nullptr;
    size_t eventColumnsCount = 0;
    // 1 once a map failed to load: the program ends with a failure status.
    uint8_t loadFailed = 0;
    // Counts the runs of map events and parallel common events in progress (MapEventRun). A
    // load during a run keeps what it replaces here until the outermost run returns, so that
    // the running event, its interpreter and the list being walked stay valid.
    int32_t runDepth = 0;
    std::vector<std::vector<Game_Event>> retiredEvents;
    std::vector<std::vector<ParallelCommonSlot>> retiredSlots;

    CurrentMap();
    void Reset();
    // Empties `events` and, with `slots`, `parallelSlots`; during a run they are retired instead
    // of destroyed. Whatever replaces the live map's events goes through here.
    void DropEvents(bool slots);
    // False when the map could not be loaded (the scene value is then -1).
    bool Load(int32_t id);
    // Whether Load(id) would succeed, the map left as it is; a failure is reported as Load does.
    bool CanLoad(int32_t id) const;
    // The rest of Load once the file `fileName` was read into `loaded`.
    bool Enter(int32_t id, MapData loaded, const std::string& fileName);
    void LoadTiles(int32_t id);
    int32_t GetWidth() const { return mapData.settings.width; }
    int32_t GetHeight() const { return mapData.settings.height; }
    int32_t GetTile(int32_t x, int32_t y, int layer) const;
    // Flags and tag of a tile index; 0 beyond the tables.
    int32_t FlagsOf(int32_t tile) const;

    bool IsPassable(int32_t x, int32_t y, int direction, int stepMode, uint8_t tall) const;
    bool IsCellPassable(int32_t x, int32_t y) const;
    bool IsCounterAt(int32_t x, int32_t y) const;
    uint8_t GetTileTag(int32_t x, int32_t y) const;

    void Update();
    void RefreshAllEvents();
    void SetScroll(int32_t dx, int32_t dy, int32_t speed);
    void UpdateShake();
    // Starts the map's BGM and BGS (map_music.cpp).
    void StartSound();
    // The map state record of saves (map_save.cpp). loadMap: the save goes into the running
    // game, so the map file is loaded; else into a save slot's copy. A failed read changes nothing.
    bool WriteSave();
    bool ReadSave(bool loadMap);

    // The event index by cell column (see eventColumns).
    void RebuildEventColumns();
    void MoveEventColumn(const Game_Event* event, int32_t oldX, int32_t newX);
    const std::vector<int32_t>& EventsInColumn(int32_t x);
    // The event whose definition has `eventId`, or null.
    Game_Event* FindEvent(int32_t eventId);
    bool operator==(const CurrentMap&) const = default;
};

// Marks a run of the current map's events or parallel common events (see runDepth).
class MapEventRun {
public:
    MapEventRun();
    ~MapEventRun();
    MapEventRun(const MapEventRun&) = delete;
    MapEventRun& operator=(const MapEventRun&) = delete;
};
// Set while the map update applies a loaded game: pages keep the characters' appearance.
extern int g_KeepEventAppearance;
// True when no map event that shows a graphic and is not through occupies the cell.
bool IsCellFreeOfEvents(int32_t x, int32_t y);
// Wraps v into 0 .. span - 1 (span > 0).
int32_t WrapInto(int64_t v, int32_t span);
// The loop-shortest difference on an axis of `span` cells (plain difference when not looping).
int32_t LoopDifference(int32_t d, int32_t span, bool loops);
