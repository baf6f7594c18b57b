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

namespace {

// The data in effect as the start-up check sees it.
struct DataPlace {
    std::string folder;   // on disk, without its trailing "/"
    std::string archive;  // the whole-data archive beside it, on disk
    std::string shownFolder;
    std::string shownArchive;
    // Named with "-f": the report already names it, it must be a folder when it exists, and the
    // archive beside it is read only as a file: as a link it would reach any of its neighbours.
    bool userNamed = false;
};

// Why the data folder cannot serve: it cannot be read, or there is neither the folder nor its
// whole-data archive; empty when it serves.
std::string DataPlaceFault(const DataPlace& place) {
    const std::string subject = place.userNamed ? "" : Quoted(place.shownFolder) + " ";
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(place.folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return subject + "cannot be read: " + ec.message();
    if (std::filesystem::is_directory(status)) {
        const std::string error = ListingError(place.folder);
        return error.empty() ? std::string() : subject + "cannot be read: " + error;
    }
    if (place.userNamed && std::filesystem::exists(status)) return "not a folder";
    const std::filesystem::file_status archive = place.userNamed ? std::filesystem::symlink_status(place.archive, ec)
                                                                 : std::filesystem::status(place.archive, ec);
    if (std::filesystem::is_regular_file(archive)) return std::string();
    const std::string shownArchive = Quoted(place.shownArchive);
    if (!place.userNamed)
        return "holds no game data: no " + Quoted(place.shownFolder) + " folder nor " + shownArchive + " archive";
    if (std::filesystem::is_symlink(archive))
        return "no such folder, and " + shownArchive + " is a link, which is not followed";
    return "no such folder nor " + shownArchive + " archive";
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The "-f" folder as its report names it. A relative name is read from the game folder, not from
// where the user typed it: the report says so and names the folder looked for, in the user's terms.
struct NamedDataShown {
    std::string subject;  // "-f" and the name as given, with where it was looked for
    std::string folder;   // the folder looked for, without its trailing "/"
};

NamedDataShown ShowNamedData(const std::string& namedGameFolder, const std::string& namedDataFolder) {
    NamedDataShown shown{"-f " + Quoted(namedDataFolder), WithoutTrailingSlashes(namedDataFolder)};
    if (namedDataFolder.front() == '/') return shown;
    if (namedGameFolder.empty()) {
        shown.subject += ", read from the game folder (the current folder)";
        return shown;
    }
    shown.folder = (std::filesystem::path(namedGameFolder) / shown.folder).string();
    shown.subject += ", read from the game folder as " + Quoted(shown.folder);
    return shown;
}

}  // namespace

bool GameDataRefused(const std::string& namedGameFolder, const std::string& namedDataFolder) {
    if (!namedDataFolder.empty()) {
        const std::string data = WithoutTrailingSlashes(g_DataPath);
        const NamedDataShown shown = ShowNamedData(namedGameFolder, namedDataFolder);
        const DataPlace named{data, data + g_ArchiveExtension, shown.folder, shown.folder + g_ArchiveExtension, true};
        if (const std::string why = DataPlaceFault(named); !why.empty()) {
            ReportRefusedStart(shown.subject + ": " + why);
            return true;
        }
    }
    std::string why = ListingError(g_ExeFolder);
    if (!why.empty()) {
        why = "cannot be read: " + why;
    } else if (namedDataFolder.empty()) {
        // The game's own data folder may be written in another case than "Data/".
        why = DataPlaceFault({WithoutTrailingSlashes(ResolveGamePath(g_DataPath)),
                              ResolveGamePath(g_ExeFolder + WholeArchiveName()), g_DataFolderName, WholeArchiveName()});
    }
    if (why.empty()) return false;
    ReportNoGameIn(namedGameFolder, why);
    return true;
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
