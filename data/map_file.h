#pragma once
// Map files: settings, three tile layers and the map events with their pages.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/event_command.h"
#include "data/inline_list.h"
#include "data/page_commands.h"

struct MapSettings {
    std::string name;  // "なし" through the dictionary by default
    int32_t settingValue = 0;
    int32_t width = 20;
    int32_t height = 15;
    int32_t eventCount = 0;

    MapSettings();
    bool operator==(const MapSettings&) const = default;
};

// The bytes that close a page or an event: a few, kept inside the record.
using ExtraBytes = InlineList<uint8_t, 8>;

struct EventPage {
    EventPage() = default;
    explicit EventPage(ForReading) : commands(kForReading) {}

    int32_t graphicNumber = -1;
    std::string graphicFile;
    uint8_t direction = 2;
    uint8_t pattern = 1;
    uint8_t opacity = 255;
    uint8_t blendMode = 0;
    uint8_t startTrigger = 0;
    std::array<uint8_t, 4> conditionOperators{0x20, 0x20, 0x20, 0x20};
    std::array<int32_t, 4> conditionLeft{};
    std::array<int32_t, 4> conditionRight{};
    RouteRecord route;
    int32_t commandCount = 0;
    PageCommands commands;
    ExtraBytes extraBytes = ExtraBytes(3, 0);
    bool operator==(const EventPage&) const = default;
};

struct MapEventDef {
    MapEventDef() = default;
    explicit MapEventDef(ForReading) : pages() {}

    int32_t eventId = -1;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t pageCount = 1;
    ExtraBytes extraBytes;
    std::vector<EventPage> pages = std::vector<EventPage>(1);
    bool operator==(const MapEventDef&) const = default;
};

// One tile layer, indexed [x][y]. The cells lie column after column, as the file stores them,
// in one block: a map's layers are three allocations, not one per column.
class MapLayer {
public:
    MapLayer() = default;
    MapLayer(int32_t width, int32_t height, int32_t fill = 0)
        : width_(width), height_(height), cells_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}
    // `cells`: width x height of them, column after column.
    MapLayer(int32_t width, int32_t height, std::vector<int32_t> cells)
        : width_(width), height_(height), cells_(std::move(cells)) {}

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t* operator[](size_t x) { return cells_.data() + x * static_cast<size_t>(height_); }
    const int32_t* operator[](size_t x) const { return cells_.data() + x * static_cast<size_t>(height_); }
    // Every cell, column after column.
    const std::vector<int32_t>& Cells() const { return cells_; }
    bool operator==(const MapLayer&) const = default;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<int32_t> cells_;
};

struct MapData {
    MapSettings settings;
    std::array<MapLayer, 3> layers;
    std::vector<MapEventDef> events;  // ascending event ID

    MapData();
    // Reads the map file `name` (relative to the data folder). False when it was refused or is
    // broken (reported either way): the map cannot be entered.
    [[nodiscard]] bool Load(const std::string& name);
    int FindEventIndex(int32_t eventId) const;
    bool operator==(const MapData&) const = default;
};

// Header bytes of a map file before its settings: the int at 20 is not read; then the format byte.
constexpr uint8_t kMapFormatE = 'e';
constexpr uint8_t kMapFormatF = 'f';
// Larger maps than these are taken as damage, not allocated: a file without tile data could
// otherwise ask for any size.
constexpr int64_t kMaxMapCells = int64_t{1} << 21;
constexpr int32_t kMaxMapSide = 65535;

// Field walks shared with our writer (see data/event_command.h for the Io contract).
template <class Io>
void WalkMapSettings(Io& io, MapSettings& settings) {
    io.Text(settings.name);
    io.I32(settings.settingValue);
    io.I32(settings.width);
    io.I32(settings.height);
    io.I32(settings.eventCount);
}

// Extra bytes grow to the stored count and never shrink.
template <class Io>
bool WalkExtraBytes(Io& io, ExtraBytes& bytes) {
    uint32_t count = static_cast<uint32_t>(bytes.size());
    io.Count32(count);
    if (!io.Fits(count, 1)) return false;
    if constexpr (Io::kReading) {
        if (bytes.size() < count) bytes.resize(count, 0);
    }
    for (uint32_t i = 0; i < count; ++i) io.U8(bytes[i]);
    return true;
}

template <class Io>
bool WalkEventPage(Io& io, EventPage& page) {
    io.Pad(1, 0x79);
    io.I32(page.graphicNumber);
    io.Text(page.graphicFile);
    io.U8(page.direction);
    io.U8(page.pattern);
    io.U8(page.opacity);
    io.U8(page.blendMode);
    io.U8(page.startTrigger);
    for (uint8_t& op : page.conditionOperators) io.U8(op);
    for (int32_t& left : page.conditionLeft) io.I32(left);
    for (int32_t& right : page.conditionRight) io.I32(right);
    WalkRouteRecord(io, page.route);
    uint32_t count = static_cast<uint32_t>(page.commands.size());
    io.Count32(count);
    if (!io.Fits(count, kMinEventCommandBytes)) return false;
    page.commandCount = static_cast<int32_t>(count);
    if constexpr (Io::kReading) {
        if (!io.PageList(page.commands, count)) return false;  // read when first used
    } else {
        if (!WalkEventCommandList(io, page.commands.Edit(), count)) return false;
    }
    if (!WalkExtraBytes(io, page.extraBytes)) return false;
    io.Pad(1, 0x7A);
    return true;
}

template <class Io>
bool WalkMapEventHeader(Io& io, MapEventDef& event) {
    io.Pad(4, 0x39);
    io.I32(event.eventId);
    io.Text(event.name);
    io.I32(event.x);
    io.I32(event.y);
    io.I32(event.pageCount);
    return WalkExtraBytes(io, event.extraBytes);
}
