/*
 * Runs nm over the program's libraries and objects, collects the symbols each object uses and
 * those the program defines, and judges what is left as calls to the outside. ReadObjectCalls has
 * to fill one ProgramCalls from all of them before either check runs: a name is outside only if no
 * object read defines it, so an early check would report calls between the program's own folders.
 * ByNameCallFaults holds each outside name against the general patterns and the source's own entry
 * in by_name_files.h. UnusedByNameEntries goes the other way and finds entries that permit nothing
 * in use.
 */
#include "tests/layout/outside_calls.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/layout/by_name_files.h"

namespace {

namespace fs = std::filesystem;

// A pattern has to match the whole name, so `exit` does not admit `quick_exit`. nm -C writes C
// functions as bare names but C++ functions with their parameter lists, which is why some patterns
// end in a bracketed part or `.*`.
struct AllowedCall {
    const char* pattern;  // the whole name, "typeinfo for" and the like taken off
    const char* reason;
};

// What any folder may call outside the program: none of it takes a file's name. A name of the
// file system or of the file streams is never among them, whatever a pattern says
// (`TouchesFilesByName`).
// clang-format off
const AllowedCall kAllowedCalls[] = {
    {"(__asan_|__ubsan_|__sanitizer_|__sancov_|__start___sancov_|__stop___sancov_|__tsan_).*", "what the sanitizers and the fuzzer's coverage add"},
    {"__cxa_.*|__gxx_personality_v0|_Unwind_.*|__cxxabiv1::.*|__dso_handle|__stack_chk_fail|__cpu_indicator_init|__cpu_model|__u?(div|mod)ti3|__popcountdi2|__libc_single_threaded|__errno_location|__assert_fail|_GLOBAL_OFFSET_TABLE_",
     "the compiler's runtime: exceptions, statics, 128-bit division, the processor's features, errno, the table of addresses the linker makes"},
    {"operator (new|delete)(\\[\\])?\\(.*\\)", "memory"},
    {"mem(cpy|move|set|cmp|chr|rchr)|str(len|nlen|cmp|ncmp|chr|rchr|str|cspn|spn|pbrk|tol|toll|toul|toull|tod|tof|error|coll|xfrm)|wmem(chr|cmp|cpy|move|set)|wcs(len|nlen|cmp)|to(lower|upper)|is(alpha|digit|space|alnum|upper|lower|xdigit|print|punct)|l?l?abs|qsort|bsearch|s?rand|__isoc(99|23)_(sscanf|strtol|strtoll|strtoul|strtoull)",
     "text and memory in memory"},
    {"(a?(sin|cos|tan)h?|sincos|atan2|sqrt|cbrt|hypot|pow|exp2?|expm1|log(2|10|1p)?|floor|ceil|l?l?round|l?l?rint|nearbyint|trunc|fmod|remainder|fabs|fmin|fmax|frexp|ldexp|modf|copysign)(f|l)?",
     "arithmetic"},
    {"time|gmtime(_r)?|localtime(_r)?|mktime|clock_gettime|clock|difftime|strftime|nanosleep", "the clock"},
    {"v?f?printf|v?s?n?printf|fputs|fputc|putc|puts|putchar|fwrite|fflush|stdout|stderr", "text written to the standard streams or into memory"},
    {"fread|fseeko?|ftello?|fclose|fgetc|getc|fgets|feof|ferror|clearerr|rewind", "reads of a stream the file layer opened and handed over"},
    {"pthread_.*", "threads and their locks"},
    {"abort|exit|_exit|atexit|getenv", "the process's end and its environment"},
    {"std::(__cxx11::)?basic_(string|ostringstream|istringstream|stringstream|stringbuf)<.*|std::(__cxx11::)?to_string.*|std::(to_chars|from_chars)\\(.*",
     "strings and string streams"},
    {"std::(basic_ios|basic_ostream|basic_istream|basic_iostream|basic_streambuf|ctype|locale|num_put|num_get|numpunct|codecvt|ios_base)(<.*|::.*)|std::(istream|ostream|iostream)(::.*|& .*)?|std::(cout|cerr|clog)",
     "streams already made, and what reads and writes them (a function returning a stream, as getline does, is named after it)"},
    {"std::(__throw_.*|terminate\\(\\)|nothrow|_Rb_tree_.*|_Hash_bytes.*|__detail::_Prime_rehash_policy::.*|__detail::_List_node_base::.*|_List_node_base::.*|_Sp_make_shared_tag::.*)",
     "containers and the errors they throw"},
    {"std::(chrono::.*|thread::.*|this_thread::.*|condition_variable(::.*)?|_V2::condition_variable_any::.*|mutex::.*|__once_call(able)?|__atomic_futex_unsigned_base::.*)",
     "the clock, threads and their locks"},
    {"std::(_V2::)?(generic_category|system_category|error_category|system_error|exception|bad_alloc|bad_array_new_length|bad_function_call|bad_cast|logic_error|length_error|out_of_range|invalid_argument|runtime_error|range_error|overflow_error|type_info|__exception_ptr::exception_ptr|rethrow_exception|current_exception)(::.*|\\(.*)?",
     "exceptions"},
    {"std::random_device::.*", "random numbers from the system's own source"},
};
// clang-format on

// The parts of a name nm writes before the entity it stands for.
const char* const kEntityPrefixes[] = {"typeinfo for ",     "typeinfo name for ",       "vtable for ",
                                       "VTT for ",          "construction vtable for ", "guard variable for ",
                                       "virtual thunk to ", "non-virtual thunk to "};

// Starts over after each prefix removed, so stacked prefixes come off whatever their order in the
// table. `typeinfo for std::exception` becomes `std::exception`, which the exceptions pattern then
// matches.
std::string Entity(std::string name) {
    for (bool again = true; again;) {
        again = false;
        for (const std::string prefix : kEntityPrefixes) {
            if (name.rfind(prefix, 0) == 0) {
                name.erase(0, prefix.size());
                again = true;
            }
        }
    }
    return name;
}

// The file system and the file streams: a file by its name, whatever is done with it.
bool TouchesFilesByName(const std::string& entity) {
    // A part found anywhere in the name counts, template arguments and parameters included, so a
    // container of `std::filesystem::path` is caught as well as a call on the path itself.
    for (const char* part : {"filesystem", "fstream", "filebuf", "__basic_file"})
        if (entity.find(part) != std::string::npos) return true;
    return false;
}

bool AllowedToEveryFolder(const std::string& entity) {
    // This comes before the patterns because several end in `.*`: a `std::thread::` function with
    // a filesystem path among its parameters would match one of them.
    if (TouchesFilesByName(entity)) return false;
    // The expressions are compiled on the first call and kept, as building them for each name
    // would be slow.
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> made;
        for (const AllowedCall& allowed : kAllowedCalls) made.emplace_back(allowed.pattern);
        return made;
    }();
    // The same names recur in every object: each is matched once.
    static std::map<std::string, bool> known;
    const auto found = known.find(entity);
    if (found != known.end()) return found->second;
    bool allowed = false;
    // Once one pattern matches, the `||` keeps the remaining ones from being tried.
    for (const std::regex& pattern : patterns) allowed = allowed || std::regex_match(entity, pattern);
    known.emplace(entity, allowed);
    return allowed;
}

// The entry of by_name_files.h for an object of one source, if it names that source.
const ByNameFile* EntryFor(const ObjectCalls& object) {
    // In a batch of several sources the symbols cannot be told apart by source, so an entry
    // applied there would open its calls to the neighbours too.
    if (object.sources.size() != 1) return nullptr;
    for (const ByNameFile& entry : kByNameFiles)
        if (object.sources.front() == entry.file && entry.symbols[0] != '\0') return &entry;
    return nullptr;
}

// The entry's expression must match the whole name after Entity has stripped it, as with the
// general patterns.
bool EntryAllows(const ByNameFile& entry, const std::string& entity) {
    return std::regex_match(entity, std::regex(entry.symbols));
}

// The calls of `object` that leave the program.
std::vector<std::string> OutsideCalls(const ObjectCalls& object, const std::set<std::string>& defined) {
    // The result is meaningful only when `defined` is complete. It comes in the sorted order of
    // the set, so reports do not change from run to run.
    std::vector<std::string> outside;
    for (const std::string& name : object.undefined)
        if (defined.count(name) == 0) outside.push_back(name);
    return outside;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The sources of a library's batch object, from the batch file the build wrote beside it.
std::vector<std::string> BatchSources(const fs::path& library, const std::string& folder, const std::string& object,
                                      const fs::path& sourceRoot) {
    // The batch file's name is the object's without `.o`. For `/b/libgame.a`, folder `game` and
    // object `unity_0_cxx.cxx.o` this is `/b/CMakeFiles/game.dir/Unity/unity_0_cxx.cxx`.
    const fs::path batch =
        library.parent_path() / "CMakeFiles" / (folder + ".dir") / "Unity" / object.substr(0, object.size() - 2);
    // A batch file that cannot be opened yields no lines and so an empty list, which SourcesOf
    // takes as the sign to fall back on the object's name.
    std::ifstream in(batch);
    std::vector<std::string> sources;
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find("#include \"");
        if (open == std::string::npos) continue;
        // 10 is the length of `#include "`. The path is then made relative by its text alone:
        // `/src/game/a.cpp` under `/src` gives `game/a.cpp`, the form EntryFor compares with.
        const size_t start = open + 10, end = line.find('"', start);
        sources.push_back(fs::path(line.substr(start, end - start)).lexically_relative(sourceRoot).generic_string());
    }
    return sources;
}

std::vector<std::string> SourcesOf(const std::string& file, const std::string& folder, const std::string& object,
                                   const std::string& sourceRoot) {
    if (object.rfind("unity_", 0) == 0) {
        std::vector<std::string> sources = BatchSources(file, folder, object, sourceRoot);
        if (!sources.empty()) return sources;
    }
    // An object given as a path keeps only its last part: `/b/x/a.cpp.o` in folder `game` becomes
    // `game/a.cpp`.
    const std::string name = fs::path(object).filename().string();
    return {folder + "/" + name.substr(0, name.size() - 2)};  // "x.cpp.o"
}

// One line of `nm -A -C -g`: "FILE[:MEMBER]: [ADDRESS] TYPE NAME", no address for a name used. GNU nm
// and llvm-nm differ in the blanks.
bool ParseLine(const std::string& line, const std::string& file, std::string& object, char& type, std::string& name) {
    // nm's messages share the pipe with its list; a line that does not begin with the file's name
    // is dropped here.
    if (line.compare(0, file.size() + 1, file + ":") != 0) return false;
    std::string rest = line.substr(file.size() + 1);
    object = file;
    const size_t colon = rest.find(':');
    // A colon ends a member's name only after `.o`. In ` U std::terminate()` the first colon
    // follows `td`, so it belongs to the symbol and the object stays the file itself.
    if (colon != std::string::npos && colon >= 2 && rest.compare(colon - 2, 2, ".o") == 0) {
        object = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    rest.erase(0, rest.find_first_not_of(' '));
    // With the blanks gone, a used name reads `U memcpy`, with a blank at index 1. A defined one
    // reads `0000000000000010 T main`: its first blank is at 16, the type at 17 and the name from
    // 19.
    if (rest.size() > 2 && rest[1] == ' ') {
        type = rest[0];
        name = rest.substr(2);
        return true;
    }
    const size_t space = rest.find(' ');
    if (space == std::string::npos || rest.size() < space + 3 || rest[space + 2] != ' ') return false;
    type = rest[space + 1];
    name = rest.substr(space + 3);
    return true;
}

}  // namespace

std::string ReadObjectCalls(const std::string& nm, const std::string& file, const std::string& folder,
                            const std::string& sourceRoot, ProgramCalls& into) {
    // The quotes keep a path with blanks in one piece for the shell, and `2>&1` brings nm's error
    // text into the message returned on failure.
    std::FILE* pipe = popen(("'" + nm + "' -A -C -g '" + file + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return "cannot start " + nm;
    std::string text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    // The exit status is known only after the output has been read to its end. Nothing has been
    // added to `into` yet, so a failed run leaves it as it was.
    if (pclose(pipe) != 0) return nm + " failed on " + file + ": " + text.substr(0, 500);
    std::istringstream lines(text);
    ObjectCalls* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        std::string object, name;
        char type = 0;
        if (!ParseLine(line, file, object, type, name)) continue;
        // nm lists a member's symbols together, so a change of name starts a new object. push_back
        // may move the vector's elements, which is why `current` is taken anew right after it.
        if (current == nullptr || current->object != object) {
            into.objects.push_back({folder, object, SourcesOf(file, folder, object, sourceRoot), {}});
            current = &into.objects.back();
        }
        // U is an undefined symbol, w and v are weak ones without a definition. Capital W and V
        // are defined weak symbols, such as inline functions, and go to `defined`.
        if (type == 'U' || type == 'w' || type == 'v') {
            current->undefined.insert(name);
        } else {
            into.defined.insert(name);
        }
    }
    return std::string();
}

std::vector<std::string> ByNameCallFaults(const ProgramCalls& calls) {
    std::vector<std::string> faults;
    for (const ObjectCalls& object : calls.objects) {
        // The outside libraries are called from the platform and, in the decoder process, the decoders.
        if (object.folder == "platform" || object.folder == "decode") continue;
        // The entry is asked before the general patterns because it may permit names of the file
        // system, which AllowedToEveryFolder refuses outright. Calls into platform/ do not show up
        // here once its objects are read, since their symbols are then in `defined`.
        const ByNameFile* entry = EntryFor(object);
        for (const std::string& name : OutsideCalls(object, calls.defined)) {
            const std::string entity = Entity(name);
            if (entry != nullptr && EntryAllows(*entry, entity)) continue;
            if (AllowedToEveryFolder(entity)) continue;
            // The message gives the name as nm wrote it, prefix included, so that it can be found
            // again in nm's output.
            faults.push_back(
                Joined(object.sources) + " (" + object.object + ") calls `" + name + "`" +
                (TouchesFilesByName(entity) ? ", which reaches a file by its name" : ", which no entry allows"));
        }
    }
    return faults;
}

std::vector<std::string> UnusedByNameEntries(const ProgramCalls& calls) {
    std::vector<std::string> unused;
    for (const ByNameFile& entry : kByNameFiles) {
        // EntryFor returns no entry with empty symbols, so without this skip each of them would be
        // reported as having no object.
        if (entry.symbols[0] == '\0') continue;
        // Found by comparing addresses, which works because EntryFor returns a pointer into this
        // same table. A source compiled in a batch with others gets no entry from EntryFor, so
        // `own` stays null and the message names the batch as a possible cause.
        const ObjectCalls* own = nullptr;
        for (const ObjectCalls& object : calls.objects)
            if (EntryFor(object) == &entry) own = &object;
        if (own == nullptr) {
            unused.push_back(std::string(entry.file) +
                             " has no object of its own: the build compiles it in a batch (tests/CMakeLists.txt "
                             "leaves the files of by_name_files.h out of them), or it is gone");
            continue;
        }
        // Uses the same steps as ByNameCallFaults, outside calls stripped by Entity, so an entry
        // counts as used exactly when it permits a call there.
        bool used = false;
        for (const std::string& name : OutsideCalls(*own, calls.defined))
            used = used || EntryAllows(entry, Entity(name));
        if (!used) unused.push_back(std::string(entry.file) + " calls nothing its entry allows: a stale entry");
    }
    return unused;
}
