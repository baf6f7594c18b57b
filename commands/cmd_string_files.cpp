// The file, folder and query operations of the string operation command. Every name is taken
// below the game folder: names that could leave it are refused before anything is touched.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "platform/sound.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/internal_codes.h"
#include "core/long_work.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "screen/picture_file_name.h"
#include "sound/sound_file_read.h"
#include "save/pending_save_writes.h"
#include "commands/cmd_string.h"
#include "commands/refused_path_report.h"

namespace {

const char kNoFile[] = "<NoFile>";
const char kNotFound[] = "<<NotFound>>";
const char kError[] = "<<ERROR>>";
const char kUtf8Signature[] = "\xEF\xBB\xBF";

std::string Tr(const wchar_t* key) { return TranslateMessageUtf8(key); }

void Report(const std::string& line1, const std::string& line2, const std::string& line3) {
    ShowErrorBox(true, line1, line2, line3);
}

// A name that could leave the game folder as written: ":" and "..", or a start at the root.
bool LeavesGameFolder(const std::string& name) {
    return name.find(':') != std::string::npos || name.find("..") != std::string::npos ||
           (!name.empty() && (name[0] == '/' || name[0] == '\\'));
}

void ReportOutsideAccess() {
    if (!g_IsTestPlay) return;
    Report(Tr(L"[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
           Tr(L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
           DescribeExecutionPoint());
}

// The game path of a name below the game folder, with "/" separators.
std::string InGameFolder(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return g_ExeFolder + path;
}

// A read refused: a name that leaves as written gets the report of such names; a plain name
// refused on disk (`why`, else found again) gets its cause, a link out or a link loop.
void ReportRefusedRead(const std::string& name, const PathRefusal& why = {}) {
    if (!g_IsTestPlay) return;
    if (LeavesGameFolder(name)) {
        ReportOutsideAccess();
        return;
    }
    ReportRefusedPath(name, why ? why : WhyOutsideGameFolder(ResolveGamePath(InGameFolder(name))));
}

// A name the reads refuse: one that leaves the game folder as written or through a link.
bool ReadLeavesGameFolder(const std::string& name) {
    return LeavesGameFolder(name) || !IsInsideGameFolder(ResolveGamePath(InGameFolder(name)));
}

// The bytes of a file below the game folder. A file of more than `maxBytes` is refused before
// it is read; `size` then tells how large it is.
WholeFileRead ReadWholeFile(const std::string& name, int64_t maxBytes, std::string& bytes, int64_t& size) {
    std::vector<uint8_t> data;
    const WholeFileRead read = ReadWholeGameFileWithin(InGameFolder(name), data, maxBytes, &size);
    bytes.assign(data.begin(), data.end());
    return read;
}

// The largest file whose Base64 text stays within the string bound.
constexpr int64_t kMaxBase64FileBytes = kMaxStringBytes / 4 * 3;

size_t Base64Length(int64_t bytes) { return static_cast<size_t>((bytes + 2) / 3 * 4); }

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

bool IsFolder(const std::string& name) { return IsGameFolder(InGameFolder(name)); }

// The length of a sound file; -1 when it cannot be read or decoded. The sound is released
// again at once: the game only asked for its length.
int SoundFileLengthMs(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (LeavesGameFolder(name) || ReadSoundFile(InGameFolder(name), bytes) != WholeFileRead::Read) return -1;
    const int sound = CreateSoundFromMemory(bytes.data(), bytes.size(), false);
    if (sound == -1) return -1;
    const int length = GetSoundLengthMs(sound);
    DeleteSound(sound);
    return length;
}

// The graphic of character n (-2 the player, -3 to -7 the followers, 0 or more the first map
// event of that ID) with one line per overlay graphic; a map event drawn with a tile answers
// "<TILE>" and its tile value.
std::string CharacterGraphicText(EventInterpreter& context, int32_t n) {
    const Game_Character* character = nullptr;
    if (n <= -2) {
        // A game may hold fewer followers than the numbers reach.
        const bool missingFollower = n <= -3 && n >= -7 &&
                                     static_cast<size_t>(-3 - n) >= g_WorldState.player.followers.size();
        if (!missingFollower) character = context.ResolveCharacter(n);
    } else if (n >= 0) {
        for (const Game_Event& event : g_WorldState.currentMap.events) {
            if (event.id != n) continue;
            if (event.tileGraphic >= 0) return "<TILE>" + std::to_string(event.tileGraphic + 32);
            character = &event;
            break;
        }
    }
    if (character == nullptr) return kNotFound;
    std::string text = character->graphicName;
    // Always five overlay lines: the character's list drops its trailing empty names.
    const std::vector<std::string>& overlays = character->overlayGraphics;
    for (size_t i = 0; i < 5; ++i) text += "\n" + (i < overlays.size() ? overlays[i] : std::string());
    return text;
}

// The ID of the current map's event of that name; a later event of the same name wins, as in
// the map's name index. -1 when none.
int32_t MapEventIdOfName(const std::string& name) {
    const std::vector<MapEventDef>& definitions = g_WorldState.currentMap.mapData.events;
    for (auto definition = definitions.rbegin(); definition != definitions.rend(); ++definition) {
        if (definition->name == name) return definition->eventId;
    }
    return -1;
}

// The name of the last event of the current map with that ID.
std::string MapEventNameOfId(int32_t id) {
    for (auto event = g_WorldState.currentMap.events.rbegin(); event != g_WorldState.currentMap.events.rend();
         ++event) {
        if (event->id == id) return event->definition.name;
    }
    return kNotFound;
}

// Backslashes (plain or as tokens) become `stand` so that they count as one narrow character and
// start no code; then the text is expanded and its codes and line ends dropped.
std::string PlainTextForWidth(const std::string& text, char stand, const EventInterpreter& context) {
    std::string prepared;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            prepared += stand;
        } else if (text.compare(i, 3, kBackslashToken) == 0) {
            prepared += stand;
            i += 2;
        } else {
            prepared += text[i];
        }
    }
    std::string plain = StripTextCodes(ExpandTextCodes(context, prepared));
    plain = ReplaceAll(plain, "\r\n", "");
    plain.erase(std::remove(plain.begin(), plain.end(), '\n'), plain.end());
    return plain;
}

// The answer of a query token that begins `source`; false when no token begins it.
bool AnswerQuery(EventInterpreter& context, const std::string& source, std::string& result) {
    auto argumentOf = [&source](const char* token) -> const char* {
        return StartsWith(source, token) ? source.c_str() + std::char_traits<char>::length(token) : nullptr;
    };
    if (const char* argument = argumentOf("<<GET_SOUNDTIME>>")) {
        SettleSaveWritesReaching(argument);
        result = std::to_string(SoundFileLengthMs(argument));
    } else if (const char* argument = argumentOf("<<GET_FILE_EXIST>>")) {
        SettleSaveWritesReaching(argument);
        result.assign(1, !ReadLeavesGameFolder(argument) && GameFileExists(InGameFolder(argument)) ? '1' : '0');
    } else if (const char* argument = argumentOf("<<GET_DIRECTORY_EXIST>>")) {
        std::string name = argument;
        if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
        SettleSaveWritesReaching(name);
        result.assign(1, !ReadLeavesGameFolder(name) && IsFolder(name) ? '1' : '0');
    } else if (const char* argument = argumentOf("<<GET_MAPEVENT_ID_FROM_NAME>>")) {
        result = std::to_string(MapEventIdOfName(argument));
    } else if (const char* argument = argumentOf("<<GET_MAPEVENT_NAME_FROM_ID>>")) {
        result = MapEventNameOfId(ReadLeadingNumber(argument));
    } else if (const char* argument = argumentOf("<<GET_COMMONEVENT_ID_FROM_NAME>>")) {
        auto hit = g_DataState.commonEventNameIndex.find(argument);
        result = hit == g_DataState.commonEventNameIndex.end() ? "-1" : std::to_string(hit->second);
    } else if (const char* argument = argumentOf("<<GET_FILENAME_FROM_PICTURE>>")) {
        result = GetPictureFileName(ReadLeadingNumber(argument));
    } else if (const char* argument = argumentOf("<<GET_TILE_FILENAME>>")) {
        const int32_t n = ReadLeadingNumber(argument);
        const std::array<std::string, 32>& images = g_WorldState.currentMap.tileset.imageFiles;
        result = n >= 0 && static_cast<size_t>(n) < images.size() ? images[static_cast<size_t>(n)] : kNotFound;
    } else if (const char* argument = argumentOf("<<GET_MAPEV_FILENAME>>")) {
        result = CharacterGraphicText(context, ReadLeadingNumber(argument));
    } else if (const char* argument = argumentOf("<<GET_STRING_WIDTH_COUNT>>")) {
        result = std::to_string(MeasureTextWidth(PlainTextForWidth(argument, 'X', context)));
    } else if (const char* argument = argumentOf("<<CUT_STRING_WIDTH_COUNT=")) {
        const size_t close = source.find(">>");
        if (close == std::string::npos) {
            result = source;
        } else {
            std::string plain = PlainTextForWidth(source.substr(close + 2), '\x04', context);
            std::replace(plain.begin(), plain.end(), '\x04', '\\');
            result = CutTextToWidth(plain, ReadLeadingNumber(argument), false);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool ReadTextFileOrQuery(EventInterpreter& context, const std::string& source, int encoding, std::string& result) {
    if (StartsWith(source, "<<") && AnswerQuery(context, source, result)) return true;
    const std::string name = DecodeInternalCodes(source);
    // A look at a save file first lets its writes still marked or queued reach the disk.
    SettleSaveWritesReaching(name);
    if (ReadLeavesGameFolder(name)) {
        ReportRefusedRead(name);
        return false;
    }
    std::string text;
    int64_t size = 0;
    const WholeFileRead read = ReadWholeFile(name, static_cast<int64_t>(kMaxStringBytes), text, size);
    if (read == WholeFileRead::TooLarge) {
        ReportStringTooLong(static_cast<size_t>(size));
        return false;
    }
    if (read == WholeFileRead::Missing && IsOutsideRefusal(errno)) {
        ReportRefusedRead(name, RefusalOf(errno));  // a link swapped in since the check: the open refused it
        return false;
    }
    if (read != WholeFileRead::Read) {
        result = kNoFile;
        return true;
    }
    text.resize(std::min(text.size(), text.find('\0')));
    const bool signed8 = StartsWith(text, kUtf8Signature);
    const bool codePage = encoding == 2 || (encoding == 0 && !IsValidUtf8(text.c_str()));
    if ((!signed8 && codePage) || g_GameInfo.TextsAreUtf8 != 1) text = CodePageToUtf8(text, nullptr, GameLocale);
    if (StartsWith(text, kUtf8Signature)) text.erase(0, 3);
    result = text;
    return true;
}

void WriteTextFileOperation(const std::string& source, const std::string& content, int encoding) {
    if (source.empty()) {
        if (g_IsTestPlay) {
            Report(Tr(L"[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。"),
                   DescribeExecutionPoint(), "");
        }
        return;
    }
    if (source.find(':') != std::string::npos || source.find("..") != std::string::npos) {
        ReportOutsideAccess();
        return;
    }
    const std::string name = DecodeInternalCodes(source);
    const std::string path = ResolveCommandPath(name);
    if (path.empty()) return;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const bool inBasicData = upper.find("BASICDATA\\") != std::string::npos ||
                             upper.find("BASICDATA/") != std::string::npos;
    if (inBasicData && (upper.find(".DAT") != std::string::npos || upper.find(".PROJECT") != std::string::npos)) {
        Report(Tr(L"【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"),
               name, DescribeExecutionPoint());
        return;
    }
    SettleSaveWritesReaching(name);
    // Only a write that will be made creates its folders.
    CreateFoldersForPath(name, g_ExeFolder);
    std::string bytes = DecodeInternalCodes(content);
    if (g_GameInfo.TextsAreUtf8 != 1) bytes = Utf8ToGameText(bytes);
    if (encoding == 1 && !StartsWith(bytes, kUtf8Signature)) bytes = kUtf8Signature + bytes;
    if (!WriteFileBytes(path, WithCrLfLineEnds(bytes))) {
        Report(Tr(L"【テキスト出力】 ファイルを出力できませんでした。"),
               Tr(L"フォルダが存在しないか、アクセス制限されている可能性があります"), name);
    }
}

bool ListFolderOperation(const std::string& source, std::string& list) {
    std::string name = DecodeInternalCodes(source);
    SettleSaveWritesReaching(name, FileLook::Listing);
    // The empty name lists the game folder itself.
    if (!name.empty() && !IsSafeGamePath(name, 1)) {
        if (g_IsTestPlay) {
            Report(Tr(L"[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"), name,
                   DescribeExecutionPoint());
        }
        name = kError;
    }
    const std::string path = name.empty() ? g_ExeFolder : ResolveGamePath(InGameFolder(name));
    list = kError;
    if (!IsInsideGameFolder(path)) {
        ReportRefusedRead(name);
        return true;
    }
    // A folder of a million long names stops at the text bound, and the close is seen meanwhile.
    LongWorkCheck check;
    ListingBounds bounds{kMaxStringBytes, [&check] { return check.MustStop(); }};
    std::vector<GameFolderEntry> entries;
    if (!ListGameFolder(path, entries, &bounds)) {
        if (bounds.passedBytes != 0) {
            ReportStringTooLong(bounds.passedBytes);
            return false;
        }
        if (check.MustStop()) return false;
        if (!name.empty() && !IsGameFolder(path) && !GameFileExists(path) && g_IsTestPlay) {
            Report(
                Tr(L"[文字列操作]ﾃｽﾄ専用ｴﾗｰ:指定されたフォルダが存在しないか、暗号化データ内のファイルリストは読み込めません。"),
                name, DescribeExecutionPoint());
        }
        return true;
    }
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (GameFolderEntry& entry : entries) names.push_back(std::move(entry.name));
    std::vector<GameFolderEntry>().swap(entries);
    // Listed in name order without regard to case, as the game's own system lists them: a merge
    // sort that looks at the close at every step, so a close never waits for a sort of long names.
    const auto before = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](unsigned char x, unsigned char y) {
                                                return std::tolower(x) < std::tolower(y);
                                            });
    };
    std::vector<std::string> merged(names.size());
    for (size_t width = 1; width < names.size(); width *= 2) {
        for (size_t start = 0; start < names.size(); start += 2 * width) {
            const size_t middle = std::min(names.size(), start + width),
                         end = std::min(names.size(), start + 2 * width);
            size_t left = start, right = middle;
            for (size_t out = start; out < end; ++out) {
                if (check.MustStop()) return false;
                const bool fromRight = left == middle || (right < end && before(names[right], names[left]));
                merged[out] = std::move(names[fromRight ? right++ : left++]);
            }
        }
        names.swap(merged);
    }
    list.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) list += '\n';
        list += names[i];
    }
    return true;
}

bool Base64OfFileOperation(const std::string& source, std::string& result) {
    const std::string name = DecodeInternalCodes(source);
    SettleSaveWritesReaching(name);
    if (ReadLeavesGameFolder(name)) {
        ReportRefusedRead(name);
        return false;
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const kRefused[] = {"commonevent.dat",     "database.dat",
                                           "database.project",    "cdatabase.dat",
                                           "cdatabase.project",   "sysdatabase.dat",
                                           "sysdatabase.project", ".mps"};
    for (const char* refused : kRefused) {
        const std::string tail = refused;
        if (lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0) {
            Report(Tr(L"【文字列操作】セキュリティの都合で、Base64読込では以下のファイルを読み込めません。"), name,
                   DescribeExecutionPoint());
            return false;
        }
    }
    std::string bytes;
    int64_t size = 0;
    const WholeFileRead read = ReadWholeFile(name, kMaxBase64FileBytes, bytes, size);
    if (read == WholeFileRead::TooLarge) {
        ReportStringTooLong(Base64Length(size));
        return false;
    }
    if (read == WholeFileRead::Missing && IsOutsideRefusal(errno)) {
        ReportRefusedRead(name, RefusalOf(errno));
        return false;
    }
    if (read != WholeFileRead::Read) {
        result = kNoFile;
        return true;
    }
    result = Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}
