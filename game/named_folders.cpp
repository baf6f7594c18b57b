/*
 * Checks folders by name on disk and turns what it finds into a reason text, where an empty text
 * means no fault. NamedDataFault builds on NamedFolderFault and tells a missing folder from other
 * faults by comparing with kNoSuchFolder. DataFolderNameWithin works on the names alone and never
 * touches the disk.
 */
#include "game/named_folders.h"

#include <filesystem>
#include <system_error>

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

const char* const kNoSuchFolder = "no such folder";

std::string NamedFolderFault(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A missing path also sets the error code, so it is let through to get its own answer below.
    if (ec && ec != std::errc::no_such_file_or_directory) return "cannot be read: " + ec.message();
    if (std::filesystem::is_directory(status)) return std::string();
    return std::filesystem::exists(status) ? "not a folder" : kNoSuchFolder;
}

std::string RealFolderPath(const std::string& named) {
    std::error_code ec;
    std::string folder = std::filesystem::canonical(named.empty() ? std::string(".") : named, ec).string();
    if (ec || !std::filesystem::is_directory(folder, ec)) return std::string();
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string NamedDataFault(const std::string& folder, const std::string& archive, const std::string& shownArchive) {
    if (std::string fault = NamedFolderFault(folder); fault != kNoSuchFolder) {
        if (!fault.empty()) return fault;
        std::error_code ec;
        // A folder's status can be had without the right to list it, so opening a listing tests
        // that.
        std::filesystem::directory_iterator listing(folder, ec);
        return ec ? "cannot be read: " + ec.message() : std::string();
    }
    std::error_code ec;
    const std::filesystem::file_status kind = std::filesystem::symlink_status(archive, ec);
    if (std::filesystem::is_regular_file(kind)) return std::string();
    if (std::filesystem::is_symlink(kind))
        return "no such folder, and " + Quoted(shownArchive) + " is a link, which is not followed";
    return "no such folder nor " + Quoted(shownArchive) + " archive";
}

std::string DataFolderNameWithin(const std::string& gameFolder, const std::string& named) {
    if (named.empty() || named[0] != '/') return named;
    std::filesystem::path game(gameFolder);
    if (!game.has_filename()) game = game.parent_path();  // the trailing "/" would count as a step
    // With game folder "/g/demo/", "/g/demo/Data" becomes "Data/" and "/g/other" becomes
    // "../other/".
    std::string relative = std::filesystem::path(named).lexically_relative(game).string();
    if (relative.empty()) return named;
    if (relative.back() != '/') relative += '/';
    return relative;
}
