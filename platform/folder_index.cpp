#include "platform/folder_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/folder_names.h"

namespace {

// The table of a full index: a power of two, at least twice the names, so that probes stay short.
size_t SlotCount(size_t names) { return std::bit_ceil(std::max<size_t>(16, names * 2)); }
// More kept indexes than this are not worth their bookkeeping: the least used goes first.
constexpr size_t kMostKeptFolders = 4096;
// Folders reported as past the bound on names; each is reported once.
constexpr size_t kMostReportedFolders = 64;
// A change within this long of a read may leave the folder's change time as it was read (file
// systems stamp times by a coarse clock, some by whole seconds): such an index is not trusted
// to say a name is missing.
constexpr int64_t kFineStampSlackNs = 100'000'000;
constexpr int64_t kCoarseStampSlackNs = 2'000'000'000;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

uint64_t HashIgnoringCase(std::string_view name) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 0x100000001b3ULL;
    return hash;
}

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

// One folder's names as read once. The full form holds the names and a table of them by the hash
// of their lower-case form; the hashes-only form, for a folder whose names pass the budget, only
// the sorted hashes; a folder past the bound on names holds nothing.
struct KeptIndex {
    enum class Form { Full, HashesOnly, PastBound };
    Form form = Form::Full;
    struct timespec changed {};
    bool missesTrusted = false;
    std::string names;            // each followed by a zero byte
    std::vector<uint32_t> slots;  // open addressing: a name's offset + 1, 0 for an empty slot
    std::vector<uint64_t> hashes;
    uint64_t lastUse = 0;

    size_t Bytes() const {
        return sizeof(KeptIndex) + names.capacity() + slots.capacity() * sizeof(uint32_t) +
               hashes.capacity() * sizeof(uint64_t);
    }
    std::string_view NameAt(uint32_t offset) const { return std::string_view(names.c_str() + offset); }
};

struct KeptIndexes {
    std::map<FolderId, KeptIndex> kept;
    size_t bytes = 0;
    uint64_t uses = 0;
    std::set<FolderId> reported;
};

KeptIndexes g_indexes;

// The names in `index.names` gone over to their hashes, when they would pass the budget.
void KeepHashesOnly(KeptIndex& index) {
    index.form = KeptIndex::Form::HashesOnly;
    for (size_t at = 0; at < index.names.size(); at += index.NameAt(static_cast<uint32_t>(at)).size() + 1)
        index.hashes.push_back(HashIgnoringCase(index.NameAt(static_cast<uint32_t>(at))));
    std::string().swap(index.names);
}

void BuildSlots(KeptIndex& index, size_t count) {
    index.slots.assign(SlotCount(count), 0);
    const size_t mask = index.slots.size() - 1;
    for (size_t at = 0; at < index.names.size();) {
        const std::string_view name = index.NameAt(static_cast<uint32_t>(at));
        for (size_t slot = HashIgnoringCase(name) & mask;; slot = (slot + 1) & mask) {
            uint32_t& held = index.slots[slot];
            if (held == 0) {
                held = static_cast<uint32_t>(at + 1);
                break;
            }
            // Names that differ only by case: the smallest wins, so lookups do not depend on the
            // order the file system lists them in.
            const std::string_view other = index.NameAt(held - 1);
            if (EqualIgnoringCase(other, name)) {
                if (name < other) held = static_cast<uint32_t>(at + 1);
                break;
            }
        }
        at += name.size() + 1;
    }
}

enum class IndexRead { Read, PastBound, Unreadable };

IndexRead ReadIndex(int fd, KeptIndex& index) {
    size_t count = 0;
    const FolderVisit visit = VisitFolderNames(fd, [&](const FolderName& entry) {
        if (++count > kMostFolderNames) return false;
        if (index.form == KeptIndex::Form::HashesOnly) {
            index.hashes.push_back(HashIgnoringCase(entry.name));
            return true;
        }
        index.names.append(entry.name);
        index.names.push_back('\0');
        if (index.names.capacity() + SlotCount(count) * sizeof(uint32_t) > kMostFullIndexBytes) KeepHashesOnly(index);
        return true;
    });
    if (count > kMostFolderNames) return IndexRead::PastBound;
    if (visit != FolderVisit::Whole) return IndexRead::Unreadable;
    if (index.form == KeptIndex::Form::Full) {
        index.names.shrink_to_fit();
        BuildSlots(index, count);
    } else {
        std::sort(index.hashes.begin(), index.hashes.end());
        index.hashes.erase(std::unique(index.hashes.begin(), index.hashes.end()), index.hashes.end());
        index.hashes.shrink_to_fit();
    }
    return IndexRead::Read;
}

std::string_view FindInSlots(const KeptIndex& index, std::string_view name) {
    const size_t mask = index.slots.size() - 1;
    for (size_t slot = HashIgnoringCase(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = index.slots[slot];
        if (held == 0) return {};
        if (EqualIgnoringCase(index.NameAt(held - 1), name)) return index.NameAt(held - 1);
    }
}

// One read of the folder, comparing while reading: no name is held but the one found.
std::string FindWhileReading(int fd, const std::string& name) {
    std::string result;
    size_t count = 0;
    const FolderVisit visit = VisitFolderNames(fd, [&](const FolderName& entry) {
        if (++count > kMostFolderNames) return false;
        if (EqualIgnoringCase(entry.name, name) && (result.empty() || entry.name < result)) result = entry.name;
        return true;
    });
    return visit == FolderVisit::Whole ? result : std::string();
}

// What a kept index says of `name`: known (the name found, or empty for none), or not known,
// when the folder must be read again.
struct Lookup {
    bool known = false;
    std::string name;
};

Lookup LookUp(int fd, const KeptIndex& index, const std::string& name) {
    switch (index.form) {
        case KeptIndex::Form::PastBound: return {true, {}};
        case KeptIndex::Form::HashesOnly:
            if (!std::binary_search(index.hashes.begin(), index.hashes.end(), HashIgnoringCase(name)))
                return {index.missesTrusted, {}};
            return {true, FindWhileReading(fd, name)};
        case KeptIndex::Form::Full: break;
    }
    const std::string_view found = FindInSlots(index, name);
    if (found.empty()) return {index.missesTrusted, {}};
    // Removed since, within the time stamp's step: read again.
    if (!IsFolderEntry(fd, std::string(found))) return {};
    return {true, std::string(found)};
}

void Forget(std::map<FolderId, KeptIndex>::iterator entry) {
    g_indexes.bytes -= entry->second.Bytes();
    g_indexes.kept.erase(entry);
}

void Keep(const FolderId& id, KeptIndex index) {
    const size_t bytes = index.Bytes();
    while (!g_indexes.kept.empty() &&
           (g_indexes.bytes + bytes > kFolderIndexBudget || g_indexes.kept.size() >= kMostKeptFolders)) {
        Forget(std::min_element(g_indexes.kept.begin(), g_indexes.kept.end(),
                                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
    }
    if (bytes > kFolderIndexBudget) return;
    g_indexes.bytes += bytes;
    g_indexes.kept.emplace(id, std::move(index));
}

void ReportPastBound(const FolderId& id, const std::string& shown) {
    if (g_indexes.reported.size() >= kMostReportedFolders || !g_indexes.reported.insert(id).second) return;
    std::fprintf(stderr, "The folder %s holds more than %zu names: only names spelled as on disk are found in it.\n",
                 shown.c_str(), kMostFolderNames);
    std::fflush(stderr);
}

}  // namespace

std::string FindInFolderIgnoringCase(int fd, const std::string& name, const std::string& shown) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const FolderId id{info.st_dev, info.st_ino};
    auto kept = g_indexes.kept.find(id);
    if (kept != g_indexes.kept.end()) {
        if (SameTime(kept->second.changed, info.st_ctim)) {
            kept->second.lastUse = ++g_indexes.uses;
            Lookup look = LookUp(fd, kept->second, name);
            if (look.known) return std::move(look.name);
        }
        Forget(kept);
    }
    struct timespec readStart {};
    clock_gettime(CLOCK_REALTIME, &readStart);
    KeptIndex index;
    index.changed = info.st_ctim;
    const IndexRead read = ReadIndex(fd, index);
    if (read == IndexRead::Unreadable) return {};
    if (read == IndexRead::PastBound) {
        ReportPastBound(id, shown);
        index = KeptIndex{};
        index.form = KeptIndex::Form::PastBound;
        index.changed = info.st_ctim;
    }
    const int64_t slack = info.st_ctim.tv_nsec != 0 ? kFineStampSlackNs : kCoarseStampSlackNs;
    index.missesTrusted = Nanoseconds(readStart) - Nanoseconds(info.st_ctim) > slack;
    index.lastUse = ++g_indexes.uses;
    // Freshly read, what it says holds now, whether later lookups may trust its misses or not.
    std::string found = LookUp(fd, index, name).name;
    Keep(id, std::move(index));
    return found;
}

void ForgetFolderIndexes() {
    g_indexes.kept.clear();
    g_indexes.bytes = 0;
}
