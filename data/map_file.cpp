#include "data/map_file.h"

#include <algorithm>
#include <memory>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_file_io.h"
#include "data/data_file_reader.h"

MapSettings::MapSettings() : name(TranslateMessageUtf8(L"なし")) {}

namespace {

bool RefuseDamagedMap(const std::string& name) {
    AddLoadMessage(
        TranslateMessageUtf8(L"マップ移動エラー"),
        FillPlaceholder(TranslateMessageUtf8(
                            L"エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。"),
                        name));
    g_DataFileReader.Release();
    return false;
}

bool ReadLayers(DataFileReader& reader, MapData& map) {
    const int32_t width = map.settings.width;
    const int32_t height = map.settings.height;
    // A map without cells is damage: every position on it would wrap into nothing.
    if (width <= 0 || height <= 0 || width > kMaxMapSide || height > kMaxMapSide ||
        int64_t{width} * height > kMaxMapCells) {
        reader.overrun = true;
        return false;
    }
    const bool stored = reader.PeekInt() != -1;
    if (!stored || !reader.CountFits(int64_t{3} * width * height, 4)) {
        // No tiles stored, or fewer bytes than they need: the layers stay empty.
        for (MapLayer& layer : map.layers) layer = MapLayer(width, height);
        if (stored) return false;
        reader.Skip(4);
        return true;
    }
    // Each layer is made from its stored cells, not zeroed first.
    for (MapLayer& layer : map.layers) {
        layer = MapLayer(width, height, reader.ReadIntList(static_cast<uint32_t>(width * height)));
    }
    return true;
}

// Reads pages with their command lists checked, and kept as stored: the file's bytes from the
// events on are copied for them, and the reader keeps its buffer for the next file.
struct MapFileIo : DataFileIo {
    std::shared_ptr<KeptFileBytes> kept;
    int32_t keptFrom = 0;

    explicit MapFileIo(DataFileReader& fileReader) : DataFileIo{fileReader}, kept(std::make_shared<KeptFileBytes>()) {
        keptFrom = std::clamp(reader.cursor, 0, static_cast<int32_t>(reader.buffer.size()));
        kept->bytes.assign(reader.buffer.begin() + keptFrom, reader.buffer.end());
        kept->textIsUtf8 = reader.textIsUtf8;
    }

    bool PageList(PageCommands& commands, uint32_t count) {
        const int32_t at = reader.cursor;
        if (!SkipEventCommandList(reader, count)) return false;
        commands = count == 0 ? PageCommands(kForReading) : PageCommands(kept, at - keptFrom, count);
        return true;
    }
};

bool ReadEventList(MapFileIo& io, MapData& map) {
    DataFileReader& reader = io.reader;
    for (int32_t e = 0; e < map.settings.eventCount; ++e) {
        reader.Skip(1);
        MapEventDef& event = map.events.emplace_back(kForReading);
        if (!WalkMapEventHeader(io, event)) return false;
        // A definition stored without pages keeps the one default page of a new definition and
        // reads none. Every page takes at least 60 bytes, so the file's size bounds the
        // reservation.
        if (event.pageCount <= 0) {
            event.pages.emplace_back();
        } else {
            event.pages.reserve(static_cast<size_t>(std::min<int64_t>(event.pageCount, reader.Remaining() / 60 + 1)));
        }
        for (int32_t p = 0; p < event.pageCount; ++p) {
            if (p > 0 && !reader.CountFits(1, 60)) return false;
            if (!WalkEventPage(io, event.pages.emplace_back(kForReading))) return false;
        }
        reader.Skip(1);
        if (reader.overrun) return false;
    }
    return true;
}

bool ReadEvents(DataFileReader& reader, MapData& map) {
    // Every event takes at least its lead byte, header and closing byte.
    if (!reader.CountFits(map.settings.eventCount, 30)) return false;
    if (map.settings.eventCount == 0) return true;
    map.events.reserve(static_cast<size_t>(map.settings.eventCount));
    MapFileIo io(reader);
    const bool complete = ReadEventList(io, map);
    // Ordered by event ID, equal IDs in file order: one sort, not an insertion per event.
    auto byId = [](const MapEventDef& a, const MapEventDef& b) { return a.eventId < b.eventId; };
    if (!std::is_sorted(map.events.begin(), map.events.end(), byId)) {
        std::stable_sort(map.events.begin(), map.events.end(), byId);
    }
    return complete;
}

}  // namespace

MapData::MapData() {
    for (MapLayer& layer : layers) layer = MapLayer(20, 15);
}

int MapData::FindEventIndex(int32_t eventId) const {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].eventId == eventId) return static_cast<int>(i);
    }
    return -1;
}

bool MapData::Load(const std::string& name) {
    const std::string path = g_DataPath + name;
    DataFileReader& reader = g_DataFileReader;
    if (!reader.Open(path)) {
        std::string message =
            name.empty()
                ? std::string(TranslateMessageUtf8(L"マップファイル名が設定されていないマップに移動しようとしました。"))
                : reader.DescribeUnopened(L"マップファイル %s がありません", path);
        AddLoadMessage(TranslateMessageUtf8(L"読み込みエラー"), message);
        return false;
    }
    settings = MapSettings();
    for (MapLayer& layer : layers) layer = MapLayer();
    events.clear();

    reader.BeginFile(kMapFileKind, path);
    reader.Skip(4);
    uint8_t format = reader.ReadByte();
    if (format != kMapFormatE && format != kMapFormatF) return RefuseDamagedMap(name);

    DataFileIo io{reader};
    WalkMapSettings(io, settings);
    if (!ReadLayers(reader, *this) || !ReadEvents(reader, *this)) return RefuseDamagedMap(name);
    reader.Skip(1);
    if (reader.overrun) return RefuseDamagedMap(name);
    const bool intact = reader.CheckFileSum(kMapFileKind, path);
    reader.Release();
    return intact;
}
