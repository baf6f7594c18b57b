/*
 * Builds the files of a whole game from in-memory descriptions: the game settings, maps, common
 * events, databases and tilesets. Each builder fills a ByteWriter with the file's body, using the
 * shared record walks where there is one, and lets FinishDataFile add the header, check byte and
 * scrambling. WriteGame calls the builders and places the results under the "Data" folder. Counts
 * are taken from the lists themselves, so a description cannot disagree with its own contents.
 */
#include "tools/gamedata/game_writer.h"

#include <filesystem>

EventCommand MakeCommand(std::vector<int32_t> args, std::vector<std::string> texts, int8_t indent) {
    EventCommand command;
    command.args = std::move(args);
    command.texts = std::move(texts);
    command.indent = indent;
    return command;
}

std::vector<uint8_t> GameDatBytes(const GameInfo& info, const FileForm& form, uint8_t versionByte) {
    ByteWriter out(form);
    out.I32(static_cast<int32_t>(info.Options.size()));
    for (uint8_t option : info.Options) out.U8(option);
    out.I32(static_cast<int32_t>(info.Texts.size()));
    for (const std::string& text : info.Texts) out.Text(text);
    // The version byte follows the offsets, the values and two empty location tables.
    const int32_t header = kGameDatKind.headerLength;
    // This is an offset from the start of the file, so the header counts too. 12 bytes are the
    // three integers written next, 8 the two after the values. With 8 bytes written so far and 3
    // values it is header + 8 + 12 + 6 + 8 = header + 34. Adding a field below means changing this
    // sum.
    const int32_t versionAt =
        header + static_cast<int32_t>(out.bytes.size()) + 12 + 2 * static_cast<int32_t>(info.Values.size()) + 8;
    out.I32(versionAt);
    out.I32(0);
    out.I32(static_cast<int32_t>(info.Values.size()));
    for (int16_t value : info.Values) out.I16(value);
    // Both tables are empty, so their offsets point at the same place, the version byte.
    out.I32(versionAt);
    out.I32(versionAt);
    out.U8(versionByte);
    return FinishDataFile(kGameDatKind, form, out.bytes);
}

namespace {

// The list as stored: the description's commands and the closing one.
std::vector<EventCommand> StoredList(const std::vector<EventCommand>& commands) {
    std::vector<EventCommand> list = commands;
    // A default-made command ends the list, so callers describe only the commands that do
    // something, and an empty description still stores one command.
    list.push_back(EventCommand());
    return list;
}

}  // namespace

std::vector<uint8_t> MapFileBytes(const MapData& map, const FileForm& form, const MapFileOptions& options) {
    ByteWriter out(form);
    WriteIo io{out};
    out.I32(0);
    out.U8(options.format);
    MapSettings settings = map.settings;
    // The count in the settings is replaced by the real number of events, on a copy, since the map
    // is const.
    settings.eventCount = static_cast<int32_t>(map.events.size());
    WalkMapSettings(io, settings);
    if (!options.tileData) {
        // A single -1 stands in place of the tile numbers.
        out.I32(-1);
    } else {
        for (const MapLayer& layer : map.layers) {
            // Tiles are stored column by column, x outside and y inside. The map's size rules, not
            // the layer's: on a map 20 wide with a layer 15 wide, columns 15 to 19 are written as
            // 0, and tiles beyond the map's size are dropped.
            for (int32_t x = 0; x < settings.width; ++x) {
                for (int32_t y = 0; y < settings.height; ++y) {
                    bool stored = x < layer.Width() && y < layer.Height();
                    out.I32(stored ? layer[x][y] : 0);
                }
            }
        }
    }
    for (MapEventDef event : map.events) {
        out.U8(0x6F);
        // Set before the header walk, which stores the count ahead of the pages.
        event.pageCount = static_cast<int32_t>(event.pages.size());
        WalkMapEventHeader(io, event);
        for (EventPage page : event.pages) {
            page.commands = StoredList(page.commands);
            WalkEventPage(io, page);
        }
        out.U8(0x70);
    }
    out.U8(options.finalByte);
    return FinishDataFile(kMapFileKind, form, out.bytes);
}

// Writes one record up to the section asked for. Higher values of `sections` add to the lower
// ones: 1 or less ends after the first section, 5 or more writes everything. Each stage ends with
// a marker byte that tells whether more follows, so the order of the writes is the format itself.
void WriteCommonEventRecord(ByteWriter& out, const CommonEvent& event, int sections) {
    WriteIo io{out};
    out.U8(0x8E);  // lead byte: anything but 0
    out.I32(event.index);
    out.U8(event.trigger);
    out.I32(event.conditionVariable);
    out.I32(event.conditionValue);
    out.U8(event.extraByte1);
    out.U8(event.extraByte2);
    out.Text(event.name);
    std::vector<EventCommand> list = StoredList(event.commands);
    out.I32(static_cast<int32_t>(list.size()));
    for (EventCommand& command : list) WalkEventCommand(io, command);
    out.I32(static_cast<int32_t>(event.section1Bytes.size()));
    for (uint8_t b : event.section1Bytes) out.U8(b);
    // The text is present only when the byte count before it is not 0.
    if (!event.section1Bytes.empty()) out.Text(event.section1Text);
    if (sections <= 1) {
        out.U8(kCommonEventEnd1);
        return;
    }
    // The opening marker already depends on the final length: a record ending at section 2 has the
    // section 2 marker at both ends, a longer one has the section 3 marker at both.
    out.U8(sections == 2 ? kCommonEventSection2 : kCommonEventSection3);
    out.I32(static_cast<int32_t>(event.section2Texts.size()));
    for (const std::string& text : event.section2Texts) out.Text(text);
    out.I32(static_cast<int32_t>(event.section2Bytes.size()));
    for (uint8_t b : event.section2Bytes) out.U8(b);
    out.I32(static_cast<int32_t>(event.section2TextLists.size()));
    for (const auto& texts : event.section2TextLists) {
        out.I32(static_cast<int32_t>(texts.size()));
        for (const std::string& text : texts) out.Text(text);
    }
    out.I32(static_cast<int32_t>(event.section2NumberLists.size()));
    for (const auto& numbers : event.section2NumberLists) {
        out.I32(static_cast<int32_t>(numbers.size()));
        for (int32_t n : numbers) out.I32(n);
    }
    out.I32(static_cast<int32_t>(event.section2Numbers.size()));
    for (int32_t n : event.section2Numbers) out.I32(n);
    if (sections == 2) {
        out.U8(kCommonEventSection2);
        return;
    }
    out.U8(kCommonEventSection3);
    out.I32(event.section3Number);
    // No count precedes these texts, so their number must be the one the reader expects.
    for (const std::string& text : event.section3Texts) out.Text(text);
    if (sections == 3) {
        out.U8(kCommonEventSection3);
        return;
    }
    out.U8(kCommonEventSection4);
    out.Text(event.section4Text);
    if (sections == 4) {
        out.U8(kCommonEventSection4);
        return;
    }
    out.U8(kCommonEventSection5);
    out.Text(event.section5Text);
    out.I32(event.returnValueSlot);
    out.U8(kCommonEventSection5);
}

std::vector<uint8_t> CommonEventFileBytes(const std::vector<CommonEvent>& events, const FileForm& form, int sections,
                                          uint8_t versionByte, uint8_t trailer) {
    ByteWriter out(form);
    out.U8(versionByte);
    out.I32(static_cast<int32_t>(events.size()));
    for (const CommonEvent& event : events) WriteCommonEventRecord(out, event, sections);
    out.U8(trailer);
    return FinishDataFile(kCommonEventFileKind, form, out.bytes);
}

// Unlike CommonEventFileBytes, this gives bare bytes: a leading number that tells the encoding,
// the count and the records, with no header, version byte or trailer. Texts not in UTF-8 use
// FileForm's default code page, 932.
std::vector<uint8_t> AppendedCommonEventBytes(const std::vector<CommonEvent>& events, bool utf8, int sections) {
    FileForm form;
    form.utf8 = utf8;
    ByteWriter out(form);
    out.I32(static_cast<int32_t>(utf8 ? kAppendedCommonEventsUtf8 : kAppendedCommonEventsCodePage));
    out.I32(static_cast<int32_t>(events.size()));
    for (const CommonEvent& event : events) WriteCommonEventRecord(out, event, sections);
    return out.bytes;
}

GameDescription::GameDescription() {
    info.SetDefaults();
    // The player reads the start position from system type 7 at every start: a new game has it.
    std::vector<DatabaseTypeDesc> system;
    // Types are found by their position, so seven fillers take the indices 0 to 6 and the start
    // position lands on 7.
    for (int t = 0; t < 7; ++t) system.push_back(DatabaseTypeDesc{"", {{"値"}}, {{"", {0}}}});
    system.push_back(DatabaseTypeDesc{"初期位置", {{"マップ"}, {"X"}, {"Y"}}, {{"主人公", {0, 0, 0}}}});
    // Index 2 is the system database, which WriteGame stores under the name "SysDataBase".
    databases[2] = DescribeDatabase(system);
}

bool WriteGame(const std::string& folder, const GameDescription& game) {
    const std::filesystem::path data = std::filesystem::path(folder) / "Data";
    bool ok = WriteBytesToFile((data / "BasicData" / "Game.dat").string(), GameDatBytes(game.info, game.form));
    // The write stands before "&& ok" here and below, so one failed file does not stop the rest
    // from being written; the result is true only if they all succeed.
    ok = WriteBytesToFile((data / "BasicData" / "CommonEvent.dat").string(),
                          CommonEventFileBytes(game.commonEvents, game.form)) &&
         ok;
    for (int kind = 0; kind < 3; ++kind) {
        // WriteDatabaseFiles joins its paths as plain text and needs the closing "/".
        ok = WriteDatabaseFiles(data.string() + "/", kind, game.databases[kind]) && ok;
    }
    ok = WriteTilesetFile((data / "BasicData" / "TileSetData.dat").string(), game.tilesets) && ok;
    for (const MapFileDescription& map : game.maps) {
        // Each map brings its own form, so maps can differ in encoding and scrambling from the
        // game's other files.
        ok = WriteBytesToFile((data / map.fileName).string(), MapFileBytes(map.map, map.form, map.options)) && ok;
    }
    return ok;
}
