/*
 * Turns a map id into the live map state and answers tile and event queries against it. Load finds
 * the file name in the system database and reads the file; Enter then installs the tileset tables,
 * size and loop flags before it builds the events, and fills the parallel common event slots if
 * there are none. Events are also indexed by wrapped column, with a remembered data pointer and
 * count that reveal a stale index. Replaced events go through DropEvents, which sets them aside
 * while a MapEventRun exists, so that running code keeps valid references.
 */
#include "world/current_map.h"

#include <algorithm>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "world/load_messages.h"
#include "world/map_drawing.h"
#include "world/world_state.h"

// Raised only for the length of one map update; never left set.
int g_KeepEventAppearance = 0;

namespace {

// The first line and three numbers of a panorama setting text.
void ApplyPanoramaText(const std::string& text) {
    const std::vector<std::string> lines = SplitLayerSetting(text);
    // Lines missing from the text count as 0.
    auto number = [&](size_t i) { return i < lines.size() ? ReadLeadingNumber(lines[i]) : 0; };
    g_CoreState.systemState.panoramaSetting = lines[0];
    g_CoreState.systemState.panoramaSpeedX = number(1);
    g_CoreState.systemState.panoramaSpeedY = number(2);
    g_CoreState.systemState.panoramaParallax = number(3);
    // -2 marks a panorama given by text instead of by number; an empty first line turns this into
    // -1 below, with nothing pending.
    g_CoreState.systemState.panoramaNumber = -2;
    g_CoreState.runtime.layers.panoramaPending = 1;
    if (g_CoreState.systemState.panoramaSetting.empty()) {
        g_CoreState.runtime.layers.panoramaPending = 0;
        g_CoreState.systemState.panoramaNumber = -1;
    }
}

// A field 4 of -1 or more is taken as the panorama number, and -3 takes the text in field 7 if the
// type has that many fields. Any other value leaves the current panorama as it was.
void ApplyMapPanorama(int32_t id) {
    if (g_DataState.systemDatabase.CountFields(0) < 5) return;
    const int32_t v = g_DataState.systemDatabase.ReadNumber(0, id, 4);
    if (v >= -1) {
        g_CoreState.systemState.panoramaNumber = v;
    } else if (v == -3 && g_DataState.systemDatabase.CountFields(0) >= 8) {
        ApplyPanoramaText(g_DataState.systemDatabase.ReadString(0, id, 7));
    }
}

void ReportDamagedMap(const std::string& name) {
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(
                                  L"エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。"),
                              name.c_str()),
                 "", "");
}

// Reads a map file and shows what its reader reported.
bool ReadMapFile(MapData& map, const std::string& fileName) {
    const bool read = map.Load(fileName);
    ShowLoadMessages();
    return read;
}

}  // namespace

int32_t WrapInto(int64_t v, int32_t span) {
    if (span <= 0) return static_cast<int32_t>(v);
    // The remainder takes the sign of v, so negatives need one span added: -1 with span 40 gives
    // -1, then 39.
    int64_t r = v % span;
    return static_cast<int32_t>(r < 0 ? r + span : r);
}

// Tries the difference one lap either way: 18 on a looping span of 20 becomes -2. A tie keeps d,
// so 10 stays 10. Only one lap is tried, so d should come from positions already within the span.
int32_t LoopDifference(int32_t d, int32_t span, bool loops) {
    if (!loops) return d;
    int64_t best = d;
    for (int64_t candidate : {int64_t{d} - span, int64_t{d} + span}) {
        if (std::llabs(candidate) < std::llabs(best)) best = candidate;
    }
    return static_cast<int32_t>(best);
}

CurrentMap::CurrentMap() {
    // Tileset 0 exists from the start, so a map that names it passes the range check in Enter.
    tilesets.emplace_back();
    Reset();
}

void CurrentMap::Reset() {
    mapId = -1;
    viewX = viewY = 0;
    zoomTarget = zoomStart = zoomPercent = 100;
    zoomCenterXTarget = zoomCenterXStart = zoomCenterYTarget = zoomCenterYStart = 0;
    zoomFrames = zoomRemaining = zoomCenterX = zoomCenterY = 0;
    refreshPages = 0;
    frameCounter = 0;
    shakeStrengthX = shakeSpeedX = shakeStrengthY = shakeSpeedY = shakeFramesX = shakeFramesY = 0;
    shakePosX = shakePosY = shakeDirX = shakeDirY = 0;
    DropEvents(true);
    savedIntList.clear();
}

void CurrentMap::DropEvents(bool slots) {
    if (runDepth > 0) {
        // Moving the vector hands over its buffer, so the addresses of the events in it do not
        // change.
        retiredEvents.push_back(std::move(events));
        if (slots) retiredSlots.push_back(std::move(parallelSlots));
    }
    events.clear();
    if (slots) parallelSlots.clear();
    // Marks the column index as stale, so the next query rebuilds it.
    eventColumnsData = nullptr;
}

MapEventRun::MapEventRun() { ++g_WorldState.currentMap.runDepth; }

MapEventRun::~MapEventRun() {
    CurrentMap& map = g_WorldState.currentMap;
    // Nested runs only lower the count; the retired lists may still be in use by an outer run.
    if (--map.runDepth > 0) return;
    map.runDepth = 0;
    map.retiredEvents.clear();
    map.retiredSlots.clear();
}

bool CurrentMap::Load(int32_t id) {
    mapId = id;
    const std::string fileName = g_DataState.systemDatabase.ReadString(0, id, 0);
    MapData loaded;
    if (!ReadMapFile(loaded, fileName)) {
        g_CoreState.runtime.request.Quit();
        loadFailed = 1;
        return false;
    }
    return Enter(id, std::move(loaded), fileName);
}

bool CurrentMap::CanLoad(int32_t id) const {
    const std::string fileName = g_DataState.systemDatabase.ReadString(0, id, 0);
    MapData loaded;
    if (!ReadMapFile(loaded, fileName)) return false;
    const int32_t number = loaded.settings.settingValue;
    // The same tileset check as in Enter, but here a failure neither asks the game to quit nor
    // sets loadFailed.
    if (number >= 0 && static_cast<size_t>(number) < tilesets.size()) return true;
    ReportDamagedMap(fileName);
    return false;
}

bool CurrentMap::Enter(int32_t id, MapData loaded, const std::string& fileName) {
    mapId = id;
    const int32_t number = loaded.settings.settingValue;
    if (number < 0 || static_cast<size_t>(number) >= tilesets.size()) {
        // A tileset that does not exist is damage of the map, not a reason to read past the list.
        ReportDamagedMap(fileName);
        g_CoreState.runtime.request.Quit();
        loadFailed = 1;
        return false;
    }
    mapData = std::move(loaded);
    tileset = tilesets[static_cast<size_t>(number)];
    tilesetImageName = tileset.imageFiles[0];
    // Image 0 is the tileset itself; images 1 to 31 fill autotile slots 0 to 30, and slot 31 stays
    // empty.
    for (size_t i = 0; i < 31; ++i) autotileImageNames[i] = tileset.imageFiles[i + 1];
    autotileImageNames[31].clear();
    tileFlags = tileset.tileFlags;
    tilesetTileFlags = tileFlags;
    tileTags = tileset.tileTags;
    viewX = viewY = 0;
    refreshPages = 0;
    // The events' constructors read the loop flags and the size through the global map.
    loopHorizontal = loopVertical = 0;
    // 1 loops horizontally, 2 vertically, 3 both ways.
    const int32_t loop = g_DataState.systemDatabase.ReadNumber(0, id, 3);
    if (loop == 1 || loop == 3) loopHorizontal = 1;
    if (loop == 2 || loop == 3) loopVertical = 1;
    // The parallel slots are kept, so common events already running carry on across the map
    // change.
    DropEvents(false);
    events.reserve(mapData.events.size());
    for (const MapEventDef& definition : mapData.events) events.emplace_back(id, definition);
    RebuildEventColumns();
    if (parallelSlots.empty()) {
        for (size_t i = 0; i < g_DataState.commonEvents.size(); ++i) {
            // Only the low four bits hold the start kind: 0x13 counts as 3 and gets a slot.
            const int start = g_DataState.commonEvents[i].trigger & 0x0F;
            if (start != 2 && start != 3) continue;
            ParallelCommonSlot slot;
            slot.commonEventIndex = static_cast<int32_t>(i);
            slot.Refresh();
            parallelSlots.push_back(std::move(slot));
        }
    }
    scrollDirX = scrollDirY = 0;
    scrollRemainX = scrollRemainY = 0;
    scrollSpeedX = scrollSpeedY = 4;
    ApplyMapPanorama(id);
    eventIdByName.clear();
    // When several events share a name, the last definition wins.
    for (const MapEventDef& definition : mapData.events) eventIdByName[definition.name] = definition.eventId;
    return true;
}

// Replaces only the size and the layers; the events, tileset tables and other settings stay as
// they are.
void CurrentMap::LoadTiles(int32_t id) {
    mapId = id;
    MapData loaded;
    if (!ReadMapFile(loaded, g_DataState.systemDatabase.ReadString(0, id, 0))) {
        g_CoreState.runtime.request.Quit();
        loadFailed = 1;
        return;
    }
    // The size comes with the layers: the file may have been resized since the save.
    mapData.settings.width = loaded.settings.width;
    mapData.settings.height = loaded.settings.height;
    mapData.layers = std::move(loaded.layers);
}

int32_t CurrentMap::GetTile(int32_t x, int32_t y, int layer) const {
    if (layer < 0 || layer > 2) return 0;
    const MapLayer& cells = mapData.layers[static_cast<size_t>(layer)];
    const int32_t w2 = 2 * cells.Width();
    const int32_t h2 = 2 * cells.Height();
    if (w2 <= 0 || h2 <= 0) return 0;
    // Positions count half cells, two per tile. They wrap whether or not the map loops.
    const int32_t column = WrapInto(x, w2) / 2;
    const int32_t row = WrapInto(y, h2) / 2;
    const int32_t value = cells[static_cast<size_t>(column)][row];
    if (value < 0) return -1;  // no tile index: passability refuses it, the other queries see 0
    // Values from 100000 up map to the leading indices, 100000 to 0 and 300000 to 2; smaller ones
    // follow after 32, so 0 becomes 32.
    return value < 100000 ? value + 32 : value / 100000 - 1;
}

int32_t CurrentMap::FlagsOf(int32_t tile) const {
    return tile >= 0 && static_cast<size_t>(tile) < tileFlags.size() ? tileFlags[static_cast<size_t>(tile)] : 0;
}

Game_Event* CurrentMap::FindEvent(int32_t eventId) {
    // Enter builds the events in definition order, so a definition's index also serves for
    // `events`. The pointer lasts only until the events are replaced.
    const int index = mapData.FindEventIndex(eventId);
    if (index < 0 || static_cast<size_t>(index) >= events.size()) return nullptr;
    return &events[static_cast<size_t>(index)];
}

void CurrentMap::RebuildEventColumns() {
    // At least one column, so that wrapping and indexing work on a map without width.
    const int32_t w2 = std::max(1, 2 * GetWidth());
    eventColumns.assign(static_cast<size_t>(w2), {});
    for (size_t i = 0; i < events.size(); ++i) {
        eventColumns[static_cast<size_t>(WrapInto(events[i].x, w2))].push_back(static_cast<int32_t>(i));
    }
    eventColumnsData = events.data();
    eventColumnsCount = events.size();
}

void CurrentMap::MoveEventColumn(const Game_Event* event, int32_t oldX, int32_t newX) {
    // A stale index needs no update, since the next query rebuilds it from the events' positions.
    if (eventColumnsData != events.data() || eventColumnsCount != events.size()) return;
    const int32_t w2 = static_cast<int32_t>(eventColumns.size());
    const int32_t from = WrapInto(oldX, w2), to = WrapInto(newX, w2);
    if (from == to) return;
    // The event must be an element of `events`, or this subtraction has no meaning.
    const int32_t index = static_cast<int32_t>(event - events.data());
    std::vector<int32_t>& old = eventColumns[static_cast<size_t>(from)];
    auto found = std::find(old.begin(), old.end(), index);
    if (found == old.end()) {
        eventColumnsData = nullptr;  // out of step: rebuilt at the next query
        return;
    }
    old.erase(found);
    eventColumns[static_cast<size_t>(to)].push_back(index);
}

// The width is compared too, because LoadTiles can change it without touching the events. The
// returned list may change with the next rebuild or MoveEventColumn, so it should not be kept.
const std::vector<int32_t>& CurrentMap::EventsInColumn(int32_t x) {
    if (eventColumnsData != events.data() || eventColumnsCount != events.size() ||
        eventColumns.size() != static_cast<size_t>(std::max(1, 2 * GetWidth()))) {
        RebuildEventColumns();
    }
    return eventColumns[static_cast<size_t>(WrapInto(x, static_cast<int32_t>(eventColumns.size())))];
}

bool IsCellFreeOfEvents(int32_t x, int32_t y) {
    CurrentMap& map = g_WorldState.currentMap;
    const int32_t w2 = 2 * map.GetWidth(), h2 = 2 * map.GetHeight();
    if (w2 <= 0 || h2 <= 0) return true;
    // An event covers its own half column and the next, so one standing at x - 1 also blocks x. On
    // a map 20 cells wide, x = 0 looks at columns 39 and 0.
    for (int32_t column : {WrapInto(int64_t{x} - 1, w2), WrapInto(x, w2)}) {
        for (int32_t index : map.EventsInColumn(column)) {
            const Game_Event& e = map.events[static_cast<size_t>(index)];
            if (e.through || (e.graphicName.empty() && e.tileGraphic == -1)) continue;
            // Skips an event whose x has changed without the index being told.
            if (WrapInto(e.x, w2) != column) continue;
            const int32_t ey = WrapInto(e.y, h2);
            if (ey == WrapInto(y, h2) || (e.tall && ey == y - 1)) return false;
        }
        if (WrapInto(int64_t{x} - 1, w2) == WrapInto(x, w2)) break;
    }
    return true;
}
