#include "game/startup_game_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "game/program_arguments.h"

namespace {

// Why `folder` cannot be listed, in the system's words; empty when it can.
std::string ListingError(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator listing(folder, ec);
    return ec ? ec.message() : std::string();
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "Data/" gives the archive "Data.zant".
std::string WholeArchiveName() { return g_DataFolderName.substr(0, g_DataFolderName.size() - 1) + g_ArchiveExtension; }

}  // namespace

std::string DataFolderNameFromGameFolder(const std::string& named) {
    if (named.empty() || named[0] != '/') return named;
    std::filesystem::path game(g_ExeFolder);
    if (!game.has_filename()) game = game.parent_path();  // the trailing "/" would count as a step
    std::string relative = std::filesystem::path(named).lexically_relative(game).string();
    if (relative.empty()) return named;
    if (relative.back() != '/') relative += '/';
    return relative;
}

std::string UnusableUserDataFolder(const std::string& named) {
    std::string data = g_DataPath;
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    std::string fault = NamedFolderFault(data);
    if (fault.empty()) {
        fault = ListingError(data);
        return fault.empty() ? std::string() : "cannot be read: " + fault;
    }
    if (fault != "no such folder") return fault;
    // The whole-data archive beside it serves alone; as a link it would reach any of its neighbours.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(data + g_ArchiveExtension, ec);
    const std::string archive = Quoted(named + g_ArchiveExtension);
    if (std::filesystem::is_symlink(status))
        return "no such folder, and " + archive + " is a link, which is not followed";
    if (std::filesystem::is_regular_file(status)) return std::string();
    return "no such folder nor " + archive + " archive";
}

std::string UnreadableOrMissingGameData() {
    std::string error = ListingError(g_ExeFolder);
    if (!error.empty()) return "cannot be read: " + error;
    std::string data = ResolveGamePath(g_DataPath);
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(data, ec);
    if (std::filesystem::is_directory(status)) {
        error = ListingError(data);
        return error.empty() ? std::string() : Quoted(g_DataFolderName) + " cannot be read: " + error;
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Quoted(g_DataFolderName) + " cannot be read: " + ec.message();
    if (IsFile(ResolveGamePath(g_ExeFolder + WholeArchiveName()))) return std::string();
    return "holds no game data: no " + Quoted(g_DataFolderName) + " folder nor " + Quoted(WholeArchiveName()) +
           " archive";
}

std::string MissingBasicData() {
    // The re-initialisation reads "Game.dat" beside the game when the data folder has none.
    if (GameFileExists(g_DataPath + "BasicData/Game.dat") || GameFileExists(g_ExeFolder + "Game.dat"))
        return std::string();
    return "holds no game data: " + Quoted(g_DataFolderName) +
           " holds no \"BasicData/Game.dat\" that can be read, as a file or in " + "an archive";
}

void ReportNoGameIn(const std::string& namedFolder, const std::string& reason) {
    ReportRefusedStart((namedFolder.empty() ? std::string("the current folder") : Quoted(namedFolder)) + ": " + reason);
}
