#pragma once
// What the program's objects call outside the program, read from their symbols with nm, and the
// check that none of it reaches a file by its name: whatever the source's spelling (a macro, a
// function pointer, a using-directive, a call of the system's syscall()), the object still names
// the function it calls.
#include <set>
#include <string>
#include <vector>

// One object file: the folder whose code it holds, the sources compiled into it and the symbols it
// uses without defining them, as `nm -C` writes them.
struct ObjectCalls {
    std::string folder;
    std::string object;                // its name within its library, or its path
    std::vector<std::string> sources;  // e.g. "game/named_folders.cpp"; a batch's several
    std::set<std::string> undefined;
};

struct ProgramCalls {
    std::vector<ObjectCalls> objects;
    std::set<std::string> defined;  // by any object read, those of platform/ included
};

// Reads the objects of `file` (a static library or an object file) with the program `nm` into
// `into`, as objects of `folder`; the objects of a library whose batch lists are beside it get
// their sources from them, relative to `sourceRoot`. Empty, or why nm failed.
std::string ReadObjectCalls(const std::string& nm, const std::string& file, const std::string& folder,
                            const std::string& sourceRoot, ProgramCalls& into);

// One line for each call of an object of a folder other than platform/ and decode/ that leaves the program and
// is neither allowed to every folder nor to the object's one source in by_name_files.h.
std::vector<std::string> ByNameCallFaults(const ProgramCalls& calls);

// One line for each entry of by_name_files.h outside platform/ whose file has no object of its own
// or whose object calls nothing the entry allows: a stale entry.
std::vector<std::string> UnusedByNameEntries(const ProgramCalls& calls);
