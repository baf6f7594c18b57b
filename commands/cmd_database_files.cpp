// Database commands on whole rows: a run of rows written to or read from a text file inside
// the game folder, and rows of the variable database inserted, removed or copied.
#include <algorithm>
#include <cstdint>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/internal_codes.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/database_text.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "save/pending_save_writes.h"
#include "commands/command_handlers.h"
#include "commands/refused_path_report.h"

namespace {

// Rows per type: the variable database's limit, also where a file read stops growing a type.
constexpr int32_t kRowLimit = 10000;

// Database by its number in these commands: 0 variable, 1 system, 2 user.
struct Target {
    int database = 0;
    int32_t type = 0;
    int32_t row = 0;
};

// Type and row from the arguments or by name; false when the command must end.
bool ResolveTarget(EventInterpreter& context, const EventCommand& command, int database, Target& target) {
    target.database = database;
    target.type = context.ReadValue(CommandArg(command, 1));
    target.row = context.ReadValue(CommandArg(command, 2));
    const int32_t options = CommandArg(command, 4);
    if (command.texts.size() >= 4) {
        if (options & 0x10000) {
            const DatabaseNameMap& types = g_DatabaseTypeNameMaps[database];
            auto found = types.find(command.texts[1]);
            if (found == types.end()) {
                ShowErrorBox(true, TranslateMessageUtf8(L"【DB操作】 以下のタイプ名は存在しません"),
                             DescribeExecutionPoint(), std::string(command.texts[1]));
                return false;
            }
            target.type = found->second;
        }
        if (options & 0x20000) {
            const auto& rowMaps = g_DatabaseDataNameMaps[database];
            bool known = false;
            if (target.type >= 0 && static_cast<size_t>(target.type) < rowMaps.size()) {
                auto found = rowMaps[target.type].find(command.texts[2]);
                known = found != rowMaps[target.type].end();
                if (known) target.row = found->second;
            }
            if (!known) {
                ShowErrorBox(true,
                             FormatString(TranslateMessageUtf8(
                                              L"【DB操作】 タイプ%d  には以下のデータ名は存在しません"),
                                          target.type),
                             DescribeExecutionPoint(), std::string(command.texts[2]));
                return false;
            }
        }
    }
    if (target.type < 0)
        ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：タイプ番号がマイナスです！"), DescribeExecutionPoint(), "");
    if (target.row < 0) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"DB操作：データ番号がマイナスです！ => データ %d"), target.row),
                     DescribeExecutionPoint(), "");
    }
    return true;
}

// A game-folder path on disk for a name the game gave.
std::string InGameFolder(const std::string& name) {
    std::string path = ResolvePathKind(name, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return ResolveGamePath(g_ExeFolder + path);
}

// False, after the report, for a name that could leave the game folder as written, that leads
// out of it through a link, or that is refused on disk for another cause, which its report names.
bool StaysInGameFolder(const std::string& name) { return !ResolveCommandPath(name).empty(); }

void WriteRowsToFile(Database& database, const Target& target, int64_t count, const std::string& name) {
    const int64_t rest = static_cast<int64_t>(database.CountRows(target.type)) - target.row;
    if (count >= rest) count = rest;
    CreateFoldersForPath(name, g_ExeFolder);
    ExportDatabaseToFile(database, InGameFolder(name), target.type, target.row, static_cast<int32_t>(count));
}

void ReadRowsFromFile(Database& database, const Target& target, int32_t count, const std::string& name) {
    const std::string path = InGameFolder(name);
    const int64_t rows = database.CountRows(target.type);
    if (static_cast<int64_t>(target.row) + count >= rows) {
        bool failed = false;
        const int32_t held = ImportDatabaseFromFile(database, path, target.type, target.row, count, 0, &failed);
        // The failure is reported once; the same file is not read again.
        if (failed) return;
        // A start row read from a variable may be huge: growth stops at the row limit, and
        // rows beyond it are not read.
        const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(target.row) + held, kRowLimit);
        if (target.row < kRowLimit && static_cast<int64_t>(target.row) + held >= rows && wanted > rows) {
            database.EnsureRows(target.type, static_cast<int>(wanted));
        }
    }
    ImportDatabaseFromFile(database, path, target.type, target.row, count, 1);
}

}  // namespace

uint8_t CmdDatabaseCsv(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return kCommandContinue;
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 4);
    const int database = (options >> 8) & 0xF;
    if (database > 2) {
        ShowErrorBox(true, TranslateMessageUtf8(L"DB操作：CSV読み書き　データベース指定がおかしいです"),
                     DescribeExecutionPoint(), "");
        return kCommandContinue;
    }
    Target target;
    if (!ResolveTarget(context, command, database, target)) return kCommandContinue;
    const int32_t count = context.ReadValue(CommandArg(command, 5));
    if (count <= 0) return kCommandContinue;
    const std::string source = std::string(command.Text(0));
    const std::string name = DecodeInternalCodes(ExpandTextCodes(context, source));
    if (!StaysInGameFolder(name)) return kCommandContinue;
    // Negative indices were reported above; rows that cannot exist are neither written nor read.
    if (target.type < 0 || target.row < 0) return kCommandContinue;
    // Numbers past the three read and write the variable database.
    Database* named = DatabaseByNumber(database);
    Database& db = named ? *named : g_DataState.variableDatabase;
    const int direction = (options >> 12) & 0xF;
    // The save writes still queued reach the disk before the file is read or replaced.
    SettleSaveWritesReaching(name);
    if (direction == 1) {
        WriteRowsToFile(db, target, count, name);
    } else if (direction == 0) {
        ReadRowsFromFile(db, target, count, name);
    }
    return kCommandContinue;
}

uint8_t CmdDatabaseInsertRemove(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return kCommandContinue;
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 4);
    if (((options >> 8) & 0xF) != 0) {
        ShowErrorBox(true,
                     TranslateMessageUtf8(L"DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"),
                     DescribeExecutionPoint(), "");
        return kCommandContinue;
    }
    Target target;
    if (!ResolveTarget(context, command, 0, target)) return kCommandContinue;
    Database& db = g_DataState.variableDatabase;
    const int32_t t = target.type;
    const int32_t d = target.row;
    int64_t n = context.ReadValue(CommandArg(command, 5));
    const int64_t rows = db.CountRows(t);
    switch ((options >> 12) & 0xF) {
        case 0: {
            if (n <= 0) break;
            n = std::min<int64_t>(n, kRowLimit - rows);
            if (n <= 0) break;
            if (InsertVariableDbRows(t, d, static_cast<int>(n))) ShiftDatabaseIndices(0, t, d, static_cast<int>(n));
            break;
        }
        case 1: {
            if (n <= 0) break;
            if (n >= rows - d) n = rows - d;
            if (t < 0 || d < 0 || n < 0 || rows < 0 || rows <= d) break;
            auto& table = db.types[t].rows;
            table.erase(table.begin() + d, table.begin() + d + n);
            // The removed rows' names go with them, as the name index below shifts them.
            if (static_cast<size_t>(t) < db.typeDefs.size()) {
                auto& names = db.typeDefs[t].dataNames;
                const size_t from = std::min<size_t>(static_cast<size_t>(d), names.size());
                const size_t to = std::min<size_t>(static_cast<size_t>(d + n), names.size());
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(from),
                            names.begin() + static_cast<std::ptrdiff_t>(to));
            }
            ShiftDatabaseIndices(0, t, d, static_cast<int>(-n));
            break;
        }
        case 2: {
            const int64_t source = std::max<int64_t>(n, 0);
            if (t < 0 || d < 0 || d >= kRowLimit || rows <= source) {
                ShowErrorBox(true, TranslateMessageUtf8(L"「このイベント」のID番号のイベントが見つかりません。"),
                             DescribeExecutionPoint(), "");
                break;
            }
            if (rows <= d) db.EnsureRows(t, d + 1);
            const DatabaseRow copy = db.types[t].rows[source];
            db.types[t].rows[d] = copy;
            break;
        }
        default: break;
    }
    return kCommandContinue;
}
