/*
 * Resolves the running executable through its /proc link and spawns it again with the caller's
 * words behind that path.
 */
#include "platform/program_start.h"

#include <filesystem>
#include <system_error>

#include <spawn.h>

extern char** environ;

std::string ThisProgramPath() {
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return error ? std::string() : program;
}

int StartThisProgram(const std::vector<std::string>& arguments) {
    std::string program = ThisProgramPath();
    if (program.empty()) return -1;
    // Arguments go to the new program as they are: no shell sees them.
    std::vector<std::string> words = arguments;
    // These are bare pointers into program and words, so neither may change before the spawn. One
    // argument "a" gives {program, "a", null}.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? 0 : -1;
}
