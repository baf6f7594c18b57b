// A file's base name says where it is: no base name stands in two program folders, so that a
// name in an include, a report or a search leads to one place. Fuzz targets and benches are named
// after what they exercise (fuzz_map_file reads data/map_file.cpp's input) and are left out, as
// are the tests, which live under tests/ in folders of the same names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kNamedAfterWhatTheyExercise = {"bench", "fuzz"};

// The base names of `files` (paths from the top of the tree) that stand in more than one top
// folder, each with its folders.
std::map<std::string, std::set<std::string>> SharedBaseNames(const std::vector<std::string>& files) {
    std::map<std::string, std::set<std::string>> folders;
    for (const std::string& file : files) {
        const fs::path path(file);
        const std::string top = path.begin()->string();
        if (!kNamedAfterWhatTheyExercise.count(top)) folders[path.stem().string()].insert(top);
    }
    std::map<std::string, std::set<std::string>> shared;
    for (const auto& [name, where] : folders)
        if (where.size() > 1) shared[name] = where;
    return shared;
}

TEST(FileNames, SharedBaseNamesAreFoundAcrossFoldersOnly) {
    using Shared = std::map<std::string, std::set<std::string>>;
    EXPECT_EQ(SharedBaseNames({"core/fonts.h", "core/fonts.cpp", "tools/gamedata/map_writer.h"}), Shared{});
    EXPECT_EQ(SharedBaseNames({"core/fonts.h", "platform/fonts.cpp", "world/map.h"}),
              (Shared{{"fonts", {"core", "platform"}}}));
    EXPECT_EQ(SharedBaseNames({"interpreter/table.h", "tools/demo/table.cpp"}),
              (Shared{{"table", {"interpreter", "tools"}}}));
    EXPECT_EQ(SharedBaseNames({"data/map_file.cpp", "fuzz/map_file.cpp", "bench/map_file.cpp"}), Shared{});
}

TEST(FileNames, NoBaseNameStandsInTwoProgramFolders) {
    std::vector<std::string> files;
    for (const fs::path& folder : ProgramSourceFolders())
        for (const fs::path& file : SourceFilesBelow(folder))
            files.push_back(fs::relative(file, ZANT_SOURCE_DIR).generic_string());
    ASSERT_GT(files.size(), 100u) << "the program's sources were found";
    for (const auto& [name, folders] : SharedBaseNames(files)) {
        std::string where;
        for (const std::string& folder : folders) where += " " + folder + "/";
        ADD_FAILURE() << "\"" << name << "\" stands in" << where << ": give one of them a more exact name";
    }
}

}  // namespace
