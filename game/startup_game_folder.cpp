#include "game/startup_game_folder.h"

#include <filesystem>
#include <system_error>

#include "core/process_settings.h"
#include "game/program_arguments.h"
#include "platform/file_layer.h"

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
