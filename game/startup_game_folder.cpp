#include "game/startup_game_folder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "game/named_folders.h"
#include "game/program_arguments.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "Data/" gives the archive "Data.zant".
std::string WholeArchiveName() { return g_DataFolderName.substr(0, g_DataFolderName.size() - 1) + g_ArchiveExtension; }

std::string CannotBeRead(int error) { return "cannot be read: " + std::string(std::strerror(error)); }

// A link out of the game folder, or round in a loop: the start names it in its own report.
bool NamedLater(const BeneathEntry& entry) { return entry.error == EXDEV || entry.error == ELOOP; }

// Why the game's own data folder cannot serve: it cannot be read, or there is neither the folder
// (`folder` on disk, without its trailing "/") nor its whole-data archive (`archive`); empty when
// it serves. Looked at through the folder handle only: a link out is never followed to explain.
std::string GameDataFault(const std::string& folder, const std::string& archive) {
    const BeneathEntry data = LookBeneath(folder);
    if (NamedLater(data)) return std::string();
    if (data.error != 0) return Quoted(g_DataFolderName) + " " + CannotBeRead(data.error);
    if (data.kind == BeneathKind::Folder) return std::string();
    const BeneathEntry whole = LookBeneath(archive);
    if (whole.kind == BeneathKind::Regular || NamedLater(whole)) return std::string();
    return "holds no game data: no " + Quoted(g_DataFolderName) + " folder nor " + Quoted(WholeArchiveName()) +
           " archive";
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
    shown.folder = (namedGameFolder.back() == '/' ? namedGameFolder : namedGameFolder + "/") + shown.folder;
    shown.subject += ", read from the game folder as " + Quoted(shown.folder);
    return shown;
}

}  // namespace

bool GameDataRefused(const std::string& namedGameFolder, const std::string& namedDataFolder) {
    if (!namedDataFolder.empty()) {
        const std::string data = WithoutTrailingSlashes(g_DataPath);
        const NamedDataShown shown = ShowNamedData(namedGameFolder, namedDataFolder);
        if (const std::string why = NamedDataFault(data, data + g_ArchiveExtension, shown.folder + g_ArchiveExtension);
            !why.empty()) {
            ReportRefusedStart(shown.subject + ": " + why);
            return true;
        }
    }
    std::string why;
    if (const BeneathEntry game = LookBeneath(g_ExeFolder); game.error != 0) {
        why = CannotBeRead(game.error);
    } else if (namedDataFolder.empty()) {
        // The game's own data folder may be written in another case than "Data/".
        why = GameDataFault(WithoutTrailingSlashes(ResolveGamePath(g_DataPath)),
                            ResolveGamePath(g_ExeFolder + WholeArchiveName()));
    }
    if (why.empty()) return false;
    ReportNoGameIn(namedGameFolder, why);
    return true;
}

std::vector<std::string> GameDataEntriesWithin(const std::string& data) {
    std::vector<std::string> entries;
    for (const char* name : {"/BasicData", "/MapData", "/BasicData/Game.dat"})
        entries.push_back(ResolveGamePath(data + name));
    return entries;
}

std::string MissingBasicData() {
    // The re-initialisation reads "Game.dat" beside the game when the data folder has none.
    if (GameFileExists(g_DataPath + "BasicData/Game.dat") || GameFileExists(g_ExeFolder + "Game.dat"))
        return std::string();
    std::string why = "holds no game data: " + Quoted(g_DataFolderName) +
                      " holds no \"BasicData/Game.dat\" that can be read, as a file or in " + "an archive";
    // One that is there but cannot be read says why (a link out, no access ...).
    for (const std::string& path : {g_DataPath + "BasicData/Game.dat", g_ExeFolder + "Game.dat"}) {
        if (const PathRefusal refused = WhyUnreadable(path)) {
            why += " (" + RefusedPathCause(refused) + ")";
            break;
        }
    }
    return why;
}

void ReportNoGameIn(const std::string& namedFolder, const std::string& reason) {
    ReportRefusedStart((namedFolder.empty() ? std::string("the current folder") : Quoted(namedFolder)) + ": " + reason);
}
