#pragma once
// Libraries that only some games need (MIDI, downloads, TIFF images) are opened on their first use
// instead of at every start. Each user keeps a table of the functions it calls, loaded once, on the
// first call, from any thread, through a function-local static:
//
//     static const LibraryTable<Fluid> fluid = LoadLibraryTable<Fluid>("libfluidsynth.so.3", FillFluid);
#include <string>

// One library, opened for the life of the process: the functions taken from it stay valid.
class SharedLibrary {
public:
    // Opens `soname`; on failure Failure() names it and says why.
    explicit SharedLibrary(const std::string& soname);
    // Sets `slot` to function `name`; a missing one makes the load fail, named in Failure().
    template <typename Function>
    void Resolve(Function& slot, const char* name) {
        slot = reinterpret_cast<Function>(Find(name));
        if (slot == nullptr) Miss(name);
    }
    // `name` from the library or one it brought in; nullptr when absent (not a failure).
    void* Find(const char* name) const;
    // Empty while the library is open and every function asked for was found.
    const std::string& Failure() const { return failure_; }

private:
    void Miss(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string failure_;
};

template <typename Functions>
struct LibraryTable {
    Functions functions;
    std::string failure;  // empty when every function is there
    bool ok() const { return failure.empty(); }
};

// Writes why a library cannot be used to the log.
void LogLibraryFailure(const std::string& failure);

// Opens `soname` and has `fill(library, functions)` resolve the table. A failure is logged.
template <typename Functions, typename Fill>
LibraryTable<Functions> LoadLibraryTable(const std::string& soname, Fill fill) {
    LibraryTable<Functions> table;
    SharedLibrary library(soname);
    if (library.Failure().empty()) fill(library, table.functions);
    table.failure = library.Failure();
    if (!table.ok()) LogLibraryFailure(table.failure);
    return table;
}

// Tests only: opening `soname` opens `replacement` instead, from now on in this process.
void ReplaceSharedLibraryForTests(const std::string& soname, const std::string& replacement);
