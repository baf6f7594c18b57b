// No object of a program folder but platform/ calls anything outside the program that reaches a
// file by its name: what the objects leave for the linker to find is read with nm and held against
// the calls allowed to every folder and to the few files of by_name_files.h. The source check
// (game_path_names_test.cpp) names the line; this one sees through every spelling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/layout/outside_calls.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// "folder=file" pairs, separated by commas.
std::vector<std::pair<std::string, std::string>> ProgramObjectFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    const std::string list = ZANT_PROGRAM_OBJECTS;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string pair = list.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) files.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        at = end + 1;
    }
    return files;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

TEST(GamePathSymbols, NoProgramFolderCallsTheSystemByName) {
    ProgramCalls calls;
    const auto files = ProgramObjectFiles();
    ASSERT_GE(files.size(), 14u);
    for (const auto& [folder, file] : files) {
        ASSERT_TRUE(fs::exists(file)) << file << " is not built";
        const std::string fault = ReadObjectCalls(ZANT_NM, file, folder, ZANT_SOURCE_DIR, calls);
        ASSERT_EQ(fault, "");
    }
    EXPECT_GT(calls.objects.size(), 20u);
    EXPECT_GT(calls.defined.size(), 1000u) << "the program's own functions were read";
    const std::vector<std::string> faults = ByNameCallFaults(calls);
    EXPECT_TRUE(faults.empty()) << "calls outside the program that may take a game path by its name: move them "
                                   "into the file layer, or list the file in by_name_files.h with why:"
                                << Lines(faults);
    const std::vector<std::string> unused = UnusedByNameEntries(calls);
    EXPECT_TRUE(unused.empty()) << Lines(unused);
}

// Small sources compiled by the project's compiler and read as game/startup_game_folder.cpp's
// object: each way of spelling a by-name call fails the check (the plain spelling of each is the
// source check's), and the same object read as a file allowed to do so, or a source with no such
// call, passes.
struct Planted {
    const char* name;
    const char* source;
    const char* flagged;  // a part of the call the check must name
};

// clang-format off
const Planted kPlanted[] = {
    {"using_namespace", "#include <filesystem>\nusing namespace std;\nbool Plant(const char* p) { error_code e; return filesystem::status(p, e).type() == filesystem::file_type::directory; }\n", "std::filesystem::status"},
    {"macro", "#include <sys/stat.h>\n#define LOOK_AT(name, info) stat(name, info)\nbool Plant(const char* p) { struct stat info; return LOOK_AT(p, &info) == 0; }\n", "stat"},
    {"open64", "#include <fcntl.h>\nint Plant(const char* p) { return open64(p, O_RDONLY); }\n", "open64"},
    {"openat_cwd", "#include <fcntl.h>\nint Plant(const char* p) { return openat(-100, p, O_RDONLY); }\n", "openat"},
    {"openat_absolute", "#include <fcntl.h>\nint Plant(int folder) { return openat(folder, \"/etc/passwd\", O_RDONLY); }\n", "openat"},
    {"function_pointer", "#include <sys/stat.h>\nint (*const g_look)(const char*, struct stat*) = ::stat;\nbool Plant(const char* p) { struct stat info; return g_look(p, &info) == 0; }\n", "stat"},
    {"parenthesis_below", "#include <sys/stat.h>\nbool Plant(const char* p) { struct stat info; return stat\n(p, &info) == 0; }\n", "stat"},
    {"std_remove", "#include <cstdio>\nbool Plant(const char* p) { return std::remove(p) == 0; }\n", "remove"},
    {"syscall_open", "#include <fcntl.h>\n#include <sys/syscall.h>\n#include <unistd.h>\nlong Plant(const char* p) { return syscall(SYS_open, p, O_RDONLY); }\n", "syscall"},
    {"sdl_file", "struct SDL_RWops;\nextern \"C\" SDL_RWops* SDL_RWFromFile(const char*, const char*);\nSDL_RWops* Plant(const char* p) { return SDL_RWFromFile(p, \"rb\"); }\n", "SDL_RWFromFile"},
    {"symlink", "#include <unistd.h>\nbool Plant(const char* p) { return symlink(\"/\", p) == 0; }\n", "symlink"},
    {"chmod", "#include <sys/stat.h>\nbool Plant(const char* p) { return chmod(p, 0777) == 0; }\n", "chmod"},
    {"popen", "#include <cstdio>\nFILE* Plant(const char* p) { return popen(p, \"r\"); }\n", "popen"},
    {"fstatat_absolute", "#include <fcntl.h>\n#include <sys/stat.h>\nbool Plant(int folder) { struct stat info; return fstatat(folder, \"/etc\", &info, 0) == 0; }\n", "fstatat"},
    {"name_to_handle_at", "#include <fcntl.h>\nint Plant(const char* p) { struct file_handle h{}; int mount = 0; return name_to_handle_at(-100, p, &h, &mount, 0); }\n", "name_to_handle_at"},
};
// clang-format on

// A call of our own, defined in a library of the program, and calls every folder may make.
const char* const kLayerSource = "int LookBeneath(int folder, const char* name) { return folder + *name; }\n";
const char* const kCleanSource =
    "#include <cstdio>\n#include <cstring>\nint LookBeneath(int folder, const char* name);\n"
    "int Plant(const char* p) { char b[8]; std::snprintf(b, sizeof b, \"%s\", p);\n"
    "  int* n = new int(LookBeneath(3, b)); const int r = *n + static_cast<int>(std::strlen(b)); delete n; return r; }\n";

// Compiles every source of `sources` (name, code) into an object beside it, side by side.
void CompileAll(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& sources) {
    std::string command = "cd '" + folder.path().string() + "' && ";
    for (const auto& [name, code] : sources) {
        WriteFileText(folder.path() / (name + ".cpp"), code);
        command += "{ '" + std::string(ZANT_CXX_COMPILER) + "' -std=c++20 -O2 -c " + name + ".cpp -o " + name +
                   ".cpp.o > " + name + ".log 2>&1 & } && ";
    }
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const auto& [name, code] : sources)
        ASSERT_TRUE(fs::exists(folder.path() / (name + ".cpp.o"))) << name << " did not compile:\n"
                                                                   << ReadFileText(folder.path() / (name + ".log"));
}

// The objects of the compiled sources, each read once: the layer's as core's, the others as game's.
ProgramCalls ReadAll(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& sources) {
    ProgramCalls calls;
    for (const auto& [name, code] : sources)
        EXPECT_EQ(ReadObjectCalls(ZANT_NM, folder.file(name + ".cpp.o"), name == "layer" ? "core" : "game",
                                  folder.path().string(), calls),
                  "");
    return calls;
}

// The check's faults for the object of `name` alone, read as the object of the program file `as`.
std::vector<std::string> FaultsAs(const ProgramCalls& all, const std::string& name, const std::string& as) {
    ProgramCalls calls;
    calls.defined = all.defined;
    for (const ObjectCalls& object : all.objects)
        if (object.sources.front() == "game/" + name + ".cpp") calls.objects.push_back(object);
    EXPECT_EQ(calls.objects.size(), 1u) << name;
    for (ObjectCalls& object : calls.objects) object.sources = {as};
    return ByNameCallFaults(calls);
}

TEST(GamePathSymbols, EveryPlantedSpellingIsFound) {
    TempFolder folder;
    std::vector<std::pair<std::string, std::string>> sources = {{"layer", kLayerSource}, {"clean", kCleanSource}};
    for (const Planted& planted : kPlanted) sources.emplace_back(planted.name, planted.source);
    CompileAll(folder, sources);
    const ProgramCalls all = ReadAll(folder, sources);
    for (const Planted& planted : kPlanted) {
        const std::vector<std::string> faults = FaultsAs(all, planted.name, "game/startup_game_folder.cpp");
        bool named = false;
        for (const std::string& fault : faults) named = named || fault.find(planted.flagged) != std::string::npos;
        EXPECT_TRUE(named) << planted.name << ": no fault names " << planted.flagged << Lines(faults);
    }
    EXPECT_EQ(Lines(FaultsAs(all, "clean", "game/startup_game_folder.cpp")), "");
    // The file allowed to look at the folders the user named may, and only at the file system.
    EXPECT_EQ(Lines(FaultsAs(all, "using_namespace", "game/named_folders.cpp")), "");
    EXPECT_NE(Lines(FaultsAs(all, "macro", "game/named_folders.cpp")), "");
}

}  // namespace
