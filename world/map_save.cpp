// Save form of the current map: which map, the view, the tile layers as commands changed them,
// the tileset's names and flags, each map event's character record, the zoom and the spare
// list. The reader takes the whole record apart before it touches the map, so that a damaged
// record leaves the map as it was; only then is the map file loaded and the record applied.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/save_buffer_io.h"
#include "world/current_map.h"

namespace {

constexpr int32_t kLayersLeftOut = -1;
constexpr size_t kAutotileNamesWritten = 31;
// The smallest character record (the oldest layout, empty texts and routes): what each stored
// event needs at least.
constexpr int kMinCharacterBytes = 73;

// The record's values apart from the events, whose records are only found and checked here.
struct MapSaveRecord {
    int32_t mapId = -1, viewX = 0, viewY = 0;
    int32_t width = 0, height = 0;
    bool layersLeftOut = false;
    std::array<std::vector<int32_t>, 3> layers;  // column after column
    std::string tilesetImageName;
    std::vector<std::string> autotileImageNames;
    std::vector<int32_t> tileFlags;
    std::vector<int32_t> eventPositions;  // where each event's record starts in the buffer
    std::array<int32_t, 11> zoom{};
    std::vector<int32_t> savedIntList;
};

size_t AutotileNameCount(const SaveReadIo& io) { return io.Since(138) ? 31 : io.Since(115) ? 15 : 7; }

template <class Io>
void WalkInts(Io& io, std::vector<int32_t>& list, bool bytes) {
    uint32_t count = static_cast<uint32_t>(list.size());
    io.Count32(count);
    if (!io.Fits(count, bytes ? 1 : 4)) return;
    if constexpr (Io::kReading) list.assign(count, 0);
    for (int32_t& value : list) {
        if (!bytes) {
            io.I32(value);
            continue;
        }
        uint8_t stored = static_cast<uint8_t>(value);
        io.U8(stored);
        value = stored;
    }
}

// The layers, or one -1 for layers left out. A reader tells the two apart by the first int:
// no cell is -1 and no later item starts with it.
template <class Io>
void WalkLayers(Io& io, MapSaveRecord& r) {
    io.I32(r.width);
    io.I32(r.height);
    if constexpr (Io::kReading) {
        const int64_t cells = int64_t{r.width} * r.height;
        if (r.width < 0 || r.height < 0 || r.width > kMaxMapSide || r.height > kMaxMapSide || cells > kMaxMapCells) {
            return io.Refuse();
        }
        const int32_t start = io.buffer.position;
        int32_t first = 0;
        io.I32(first);
        r.layersLeftOut = first == kLayersLeftOut;
        if (r.layersLeftOut || !io.Ok()) return;
        io.buffer.position = start;
        if (!io.Fits(3 * cells, 4)) return;
        for (std::vector<int32_t>& layer : r.layers) layer.assign(static_cast<size_t>(cells), 0);
    }
    if (r.layersLeftOut) {
        int32_t mark = kLayersLeftOut;
        return io.I32(mark);
    }
    for (std::vector<int32_t>& layer : r.layers) {
        for (int32_t& cell : layer) io.I32(cell);
    }
}

template <class Io, class Events>
void WalkMapRecord(Io& io, MapSaveRecord& r, Events events) {
    io.I32(r.mapId);
    io.I32(r.viewX);
    io.I32(r.viewY);
    if (io.Since(105)) WalkLayers(io, r);
    io.Text(r.tilesetImageName);
    if constexpr (Io::kReading) r.autotileImageNames.assign(AutotileNameCount(io), std::string());
    for (std::string& name : r.autotileImageNames) io.Text(name);
    WalkInts(io, r.tileFlags, io.UpTo(99));
    uint32_t count = static_cast<uint32_t>(r.eventPositions.size());
    io.Count32(count);
    if (!io.Fits(count, kMinCharacterBytes)) return;
    events(count);
    if (!io.Ok()) return;
    if (io.Since(114)) {
        for (int32_t& value : r.zoom) io.I32(value);
    }
    WalkInts(io, r.savedIntList, false);
}

// The warning for a save that holds more events than the edited map now has.
void WarnOfLostEvents() {
    // No pending save is written first: the save being read holds the buffer.
    ShowErrorBox(
        false,
        TranslateMessageUtf8(
            L"【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！"),
        TranslateMessageUtf8(L"安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
        TranslateMessageUtf8(L"このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
}

}  // namespace

bool CurrentMap::WriteSave() {
    SaveWriteIo io{g_SaveBuffer};
    MapSaveRecord r;
    r.mapId = mapId, r.viewX = viewX, r.viewY = viewY;
    r.width = GetWidth(), r.height = GetHeight();
    r.layersLeftOut = g_CoreState.systemState.layersLeftOut != 0;
    if (!r.layersLeftOut) {
        for (size_t l = 0; l < 3; ++l) {
            const MapLayer& layer = mapData.layers[l];
            std::vector<int32_t>& cells = r.layers[l];
            cells.assign(static_cast<size_t>(std::max(0, r.width)) * static_cast<size_t>(std::max(0, r.height)), 0);
            // A layer of another size than the map's gives what it has.
            for (int32_t x = 0; x < std::min(r.width, layer.Width()); ++x) {
                for (int32_t y = 0; y < std::min(r.height, layer.Height()); ++y) {
                    cells[static_cast<size_t>(x) * static_cast<size_t>(r.height) + static_cast<size_t>(y)] =
                        layer[static_cast<size_t>(x)][y];
                }
            }
        }
    }
    r.tilesetImageName = tilesetImageName;
    r.autotileImageNames.assign(kAutotileNamesWritten, std::string());
    for (size_t i = 0; i < kAutotileNamesWritten && i < autotileImageNames.size(); ++i)
        r.autotileImageNames[i] = autotileImageNames[i];
    r.tileFlags = tileFlags;
    r.eventPositions.resize(events.size());
    r.zoom = {zoomCenterXTarget, zoomCenterXStart, zoomCenterYTarget, zoomCenterYStart, zoomTarget, zoomStart,
              zoomFrames,        zoomRemaining,    zoomCenterX,       zoomCenterY,      zoomPercent};
    r.savedIntList = savedIntList;
    WalkMapRecord(io, r, [&](uint32_t) {
        for (Game_Event& event : events) event.WriteSave();
    });
    return true;
}

bool CurrentMap::ReadSave(bool loadMap) {
    SaveBuffer& buffer = g_SaveBuffer;
    SaveReadIo io{buffer};
    if (!io.Ok()) return false;
    MapSaveRecord r;
    WalkMapRecord(io, r, [&](uint32_t count) {
        for (uint32_t i = 0; i < count && io.Ok(); ++i) {
            r.eventPositions.push_back(buffer.position);
            Game_Character scratch;
            scratch.ReadSave();
            if (io.Since(105) && !IsCellNearMap(scratch.x, scratch.y, r.width, r.height)) io.Refuse();
        }
    });
    if (!io.Ok()) return false;
    const int32_t end = buffer.position;

    if (loadMap) {
        // A failed load reports, and a report may first write pending saves through this very
        // buffer: the save being read is held aside meanwhile.
        SaveBuffer held = std::move(buffer);
        Load(r.mapId);
        buffer = std::move(held);
    } else {
        mapId = r.mapId;
    }
    viewX = r.viewX;
    viewY = r.viewY;
    if (io.Since(105)) {
        mapData.settings.width = r.width;
        mapData.settings.height = r.height;
        for (size_t l = 0; l < 3; ++l) {
            mapData.layers[l] = r.layersLeftOut ? MapLayer(r.width, r.height)
                                                : MapLayer(r.width, r.height, std::move(r.layers[l]));
        }
        // The layers of a save that left them out come from the map file at the next frame.
        if (loadMap) g_CoreState.runtime.reloadTiles = r.layersLeftOut ? 1 : 0;
    }
    tilesetImageName = r.tilesetImageName;
    if (autotileImageNames.size() < r.autotileImageNames.size()) autotileImageNames.resize(r.autotileImageNames.size());
    std::copy(r.autotileImageNames.begin(), r.autotileImageNames.end(), autotileImageNames.begin());
    tileFlags = std::move(r.tileFlags);
    // Saves before 138 knew 16 fewer flag entries after the first 16.
    if (tileFlags.size() > 16 && !io.Since(138)) tileFlags.insert(tileFlags.begin() + 16, 16, 0);

    const size_t count = r.eventPositions.size();
    if (events.size() < count) {
        events.reserve(count);
        while (events.size() < count) events.emplace_back(-1, MapEventDef());
        eventColumnsData = nullptr;
        if (loadMap) WarnOfLostEvents();
    }
    for (size_t i = 0; i < count; ++i) {
        buffer.position = r.eventPositions[i];
        events[i].ReadSave();
    }
    buffer.position = end;
    if (io.Since(114)) {
        int32_t* zoom[] = {&zoomCenterXTarget, &zoomCenterXStart, &zoomCenterYTarget, &zoomCenterYStart,
                           &zoomTarget,        &zoomStart,        &zoomFrames,        &zoomRemaining,
                           &zoomCenterX,       &zoomCenterY,      &zoomPercent};
        for (size_t i = 0; i < r.zoom.size(); ++i) *zoom[i] = r.zoom[i];
    }
    savedIntList = std::move(r.savedIntList);
    // Saves before 115 hold no flags of their own: the map's tileset gives them.
    const int32_t number = mapData.settings.settingValue;
    if (!io.Since(115) && number >= 0 && static_cast<size_t>(number) < tilesets.size()) {
        tileset = tilesets[static_cast<size_t>(number)];
        tileFlags = tileset.tileFlags;
    }
    return true;
}
