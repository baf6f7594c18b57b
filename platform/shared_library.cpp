/*
 * Opens a library with dlopen, under a replacement name if one is registered, and looks functions
 * up in it. Failures are kept as text in failure_ rather than thrown.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/log.h"

namespace {

std::mutex g_ReplacementsLock;
std::map<std::string, std::string>& Replacements() {
    // Never deleted, so the map still exists for code that runs during static destruction.
    static auto& replacements = *new std::map<std::string, std::string>;
    return replacements;
}

std::string NameToOpen(const std::string& soname) {
    std::lock_guard<std::mutex> guard(g_ReplacementsLock);
    auto it = Replacements().find(soname);
    // One step only: with a replaced by b and b by c, opening a opens b.
    return it == Replacements().end() ? soname : it->second;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& soname) : soname_(NameToOpen(soname)) {
    // Local: the library's names never stand in for another's.
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        failure_ = "The library " + soname_ + " cannot be opened (" + (why ? why : "not found") + ").";
    }
}

void* SharedLibrary::Find(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void SharedLibrary::Miss(const char* name) {
    // The first missing function is the one reported; later misses leave the text alone.
    if (failure_.empty()) failure_ = "The library " + soname_ + " has no function " + name + ".";
}

void LogLibraryFailure(const std::string& failure) { WriteLog(failure + "\n"); }

void ReplaceSharedLibraryForTests(const std::string& soname, const std::string& replacement) {
    std::lock_guard<std::mutex> guard(g_ReplacementsLock);
    Replacements()[soname] = replacement;
}
