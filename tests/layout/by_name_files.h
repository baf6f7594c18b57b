#pragma once
// The program files outside the file layer that touch a name the system resolves, each with why it
// is no game path. The source check reads the files and reasons; the symbol check lets a file's own
// object call what `symbols` matches (a pattern on the name as `nm -C` writes it, "typeinfo for"
// and the like taken off; empty for platform/ and decode/, whose objects it does not read). The build
// compiles each file of a folder it reads on its own, outside the batches, so that its object is
// its own (tests/CMakeLists.txt reads the file names below: keep one entry a line).

struct ByNameFile {
    const char* file;
    const char* symbols;
    const char* reason;
};

// clang-format off
inline const ByNameFile kByNameFiles[] = {
    {"core/path_utils.cpp", "std::filesystem::.*", "the current folder, which stands for the game folder until the start has chosen one"},
    {"data/archive_reader.cpp", "std::filesystem::.*", "absolute(): a name joined to the current folder, for messages; no file is touched"},
    {"game/named_folders.cpp", "std::filesystem::.*", "the folders the user named on the command line, before any handle stands for them"},
    {"commands/cmd_variable_plus.cpp", "std::(basic_ifstream|basic_filebuf|__basic_file)<.*", "/proc/self/status, the process's own memory"},
    {"platform/sound_font_search.cpp", "", "Debian's General MIDI sound fonts, fixed paths under /usr/share"},
    {"platform/program_start.cpp", "", "/proc/self/exe, the program's own path, for a restart"},
    {"platform/system_memory.cpp", "", "/proc/meminfo, the machine's memory"},
    {"platform/sound_output.cpp", "", "the sound capture file that a test names in the environment"},
    {"platform/decoder_connection.cpp", "", "/dev/null for the decoder's standard input and output; /proc/<pid>/statm, the decoder's resident memory"},
    {"decode/test_faults.cpp", "", "paths the decoder's filter must refuse, tried by a test's request"},
};
// clang-format on
