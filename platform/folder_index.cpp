#include "platform/folder_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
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

// What the hashes-only form keeps of a name: 32 bits, as a name found there is read to be sure.
uint32_t ShortHash(std::string_view name) {
    const uint64_t hash = HashIgnoringCase(name);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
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

// Every this many names, the read's position is kept: a name is read again from the last one
// before it, never from the folder's start.
constexpr size_t kNamesPerCheckpoint = 128;
// A read from a checkpoint looks this many names past its stretch, in case the file system placed
// a few more before them since.
constexpr size_t kProbeSlack = 64;
// The short hashes of a huge folder in the order of the read, held in blocks of whole stretches:
// they grow a block at a time, never copied, and each stretch lies in one piece.
class StretchHashes {
public:
    void Add(uint32_t hash) {
        if (count_ % kBlockHashes == 0) blocks_.push_back(std::make_unique<uint32_t[]>(kBlockHashes));
        blocks_.back()[count_++ % kBlockHashes] = hash;
    }
    size_t Count() const { return count_; }
    size_t Stretches() const { return (count_ + kNamesPerCheckpoint - 1) / kNamesPerCheckpoint; }
    std::span<uint32_t> Stretch(size_t stretch) const {
        const size_t start = stretch * kNamesPerCheckpoint;
        return {blocks_[start / kBlockHashes].get() + start % kBlockHashes,
                std::min(kNamesPerCheckpoint, count_ - start)};
    }
    size_t Bytes() const {
        return blocks_.size() * kBlockHashes * sizeof(uint32_t) + blocks_.capacity() * sizeof(void*);
    }

private:
    static constexpr size_t kBlockHashes = 64 * kNamesPerCheckpoint;
    std::vector<std::unique_ptr<uint32_t[]>> blocks_;
    size_t count_ = 0;
};

// More names of one short hash than this (names that differ only by case, or made to collide)
// are looked for by one read of the whole folder instead.
constexpr size_t kMostProbes = 16;

// One folder's names as read once. The full form holds the names and a table of them by the hash
// of their lower-case form; the hashes-only form, for a folder whose names pass the budget, the
// short hashes in the order of the read, each stretch between two checkpoints sorted, so that a
// name's stretch tells where to read it (4 bytes a name); a folder past the bound on names holds
// nothing. The hashes grow a block at a time, never copied whole: a folder of a million names
// never holds two copies of them, nor room it does not fill.
struct KeptIndex {
    enum class Form { Full, HashesOnly, PastBound };
    Form form = Form::Full;
    struct timespec changed {};
    bool missesTrusted = false;
    std::string names;            // each followed by a zero byte
    size_t count = 0;             // the names in `names`
    std::vector<uint32_t> slots;  // open addressing: a name's offset + 1, 0 for an empty slot
    StretchHashes hashes;
    std::vector<uint32_t> madeSinceRead;  // the short hashes of names the player made since
    std::vector<long> checkpoints;        // the read's position before names 0, 128, 256 ...
    // The hashes-only form's last name found by a read and what it found: a game asks for one file
    // several times in a row (whether it is there, its size, its bytes). Two names at most, left
    // out of Bytes().
    std::string lastAsked, lastFound;
    uint64_t lastUse = 0;

    size_t Bytes() const {
        return sizeof(KeptIndex) + names.capacity() + slots.capacity() * sizeof(uint32_t) + hashes.Bytes() +
               madeSinceRead.capacity() * sizeof(uint32_t) + checkpoints.capacity() * sizeof(long);
    }
    std::string_view NameAt(uint32_t offset) const { return std::string_view(names.c_str() + offset); }
};

struct KeptIndexes {
    std::mutex lock;  // lookups come from the game, the player's own changes from the writers too
    std::map<FolderId, KeptIndex> kept;
    size_t bytes = 0;
    uint64_t uses = 0;
    std::set<FolderId> reported;
    // The change time each folder had right after the player's own last change there, read back
    // at once: a read that finds it knows every change up to it.
    std::map<FolderId, struct timespec> ownChanges;
};

KeptIndexes g_indexes;

// The names in `index.names` gone over to their hashes, when they would pass the budget. Their
// hashes take no more room than the table the full form would have built for them, so the
// change stays within the full form's bound.
void KeepHashesOnly(KeptIndex& index) {
    index.form = KeptIndex::Form::HashesOnly;
    for (size_t at = 0; at < index.names.size(); at += index.NameAt(static_cast<uint32_t>(at)).size() + 1)
        index.hashes.Add(ShortHash(index.NameAt(static_cast<uint32_t>(at))));
    std::string().swap(index.names);
    std::vector<uint32_t>().swap(index.slots);
}

// Puts the name at `offset` into the table.
void AddSlot(KeptIndex& index, uint32_t offset) {
    const size_t mask = index.slots.size() - 1;
    const std::string_view name = index.NameAt(offset);
    for (size_t slot = HashIgnoringCase(name) & mask;; slot = (slot + 1) & mask) {
        uint32_t& held = index.slots[slot];
        if (held == 0) {
            held = offset + 1;
            return;
        }
        // Names that differ only by case: the smallest wins, so lookups do not depend on the
        // order the file system lists them in.
        const std::string_view other = index.NameAt(held - 1);
        if (EqualIgnoringCase(other, name)) {
            if (name < other) held = offset + 1;
            return;
        }
    }
}

void BuildSlots(KeptIndex& index) {
    index.slots.assign(SlotCount(index.count), 0);
    for (size_t at = 0; at < index.names.size(); at += index.NameAt(static_cast<uint32_t>(at)).size() + 1)
        AddSlot(index, static_cast<uint32_t>(at));
}

enum class IndexRead { Read, PastBound, Unreadable, Stopped };

// Reads the folder into `index`, handing each entry to `also` too when it is given (a search made
// in the same read); past the bound on names only `also` goes on.
IndexRead ReadIndex(int fd, KeptIndex& index, const std::function<bool(const FolderName&)>* also = nullptr) {
    size_t count = 0;
    const FolderVisit visit = VisitFolderNames(fd, [&](const FolderName& entry) {
        if (also != nullptr && !(*also)(entry)) return false;
        if (count >= kMostFolderNames) {
            count = kMostFolderNames + 1;
            return also != nullptr;
        }
        if (count++ % kNamesPerCheckpoint == 0) index.checkpoints.push_back(entry.position);
        if (index.form == KeptIndex::Form::HashesOnly) {
            index.hashes.Add(ShortHash(entry.name));
            return true;
        }
        index.names.append(entry.name);
        index.names.push_back('\0');
        if (index.names.capacity() + SlotCount(count) * sizeof(uint32_t) > kMostFullIndexBytes) KeepHashesOnly(index);
        return true;
    });
    if (visit == FolderVisit::Stopped && (also != nullptr || count <= kMostFolderNames)) return IndexRead::Stopped;
    if (visit == FolderVisit::Unreadable) return IndexRead::Unreadable;
    if (count > kMostFolderNames) return IndexRead::PastBound;
    if (index.form == KeptIndex::Form::Full) {
        index.names.shrink_to_fit();
        index.count = count;
        std::vector<long>().swap(index.checkpoints);
        BuildSlots(index);
    } else {
        for (size_t stretch = 0; stretch < index.hashes.Stretches(); ++stretch) {
            const std::span<uint32_t> hashes = index.hashes.Stretch(stretch);
            std::sort(hashes.begin(), hashes.end());
        }
        index.checkpoints.shrink_to_fit();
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

// The names equal to `name` but for case among those read from the checkpoint of `stretch`, to
// its end and a little past it; `met` tells whether one of them had the short hash `hash`, as
// the index says one must while the folder is unchanged.
void ProbeStretch(int fd, const KeptIndex& index, size_t stretch, uint32_t hash, const std::string& name,
                  std::string& found, bool& met) {
    size_t left = kNamesPerCheckpoint + kProbeSlack;
    VisitFolderNamesFrom(fd, index.checkpoints[stretch], [&](const FolderName& entry) {
        if (ShortHash(entry.name) == hash) met = true;
        if (EqualIgnoringCase(entry.name, name) && (found.empty() || entry.name < found)) found = entry.name;
        return left-- > 0;
    });
}

Lookup LookUp(int fd, KeptIndex& index, const std::string& name) {
    switch (index.form) {
        case KeptIndex::Form::PastBound: return {true, {}};
        case KeptIndex::Form::HashesOnly: {
            if (name == index.lastAsked) return {true, index.lastFound};
            const uint32_t hash = ShortHash(name);
            if (std::find(index.madeSinceRead.begin(), index.madeSinceRead.end(), hash) != index.madeSinceRead.end())
                return {true, FindWhileReading(fd, name)};
            // The stretches that hold a name of its hash, each found by a search of its sorted hashes.
            std::vector<size_t> stretches;
            size_t matches = 0;
            for (size_t stretch = 0; stretch < index.hashes.Stretches() && matches <= kMostProbes; ++stretch) {
                const std::span<uint32_t> hashes = index.hashes.Stretch(stretch);
                const auto [from, to] = std::equal_range(hashes.begin(), hashes.end(), hash);
                matches += static_cast<size_t>(to - from);
                if (from != to) stretches.push_back(stretch);
            }
            if (stretches.empty()) return {index.missesTrusted, {}};
            if (matches > kMostProbes) return {true, FindWhileReading(fd, name)};
            // Each stretch that may hold it, read from its checkpoint: a short read, not the whole folder.
            std::string found;
            for (size_t stretch : stretches) {
                bool met = false;
                ProbeStretch(fd, index, stretch, hash, name, found, met);
                if (!met) return {};  // changed since, within the time stamp's step: read again
            }
            index.lastAsked = name;
            index.lastFound = found;
            return {true, found};
        }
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

namespace {

// The folder `fd` read afresh into an index, as it stands after `info` (its fstat before the
// read), each entry handed to `also` too when given: Read when the index is whole, which the
// caller keeps (g_indexes.lock held by then).
struct FreshIndex {
    IndexRead read = IndexRead::Unreadable;
    KeptIndex index;
    struct timespec readStart {};
};

FreshIndex ReadFreshIndex(int fd, const struct stat& info, const std::function<bool(const FolderName&)>* also) {
    FreshIndex fresh;
    clock_gettime(CLOCK_REALTIME, &fresh.readStart);
    fresh.index.changed = info.st_ctim;
    // A folder whose own size already passes the full index's (most file systems count its names'
    // bytes in it) goes to hashes at once, without gathering names first.
    if (static_cast<uint64_t>(info.st_size) > 2 * kMostFullIndexBytes) fresh.index.form = KeptIndex::Form::HashesOnly;
    fresh.read = ReadIndex(fd, fresh.index, also);
    return fresh;
}

// Makes a freshly read index ready to keep: a folder past the bound holds nothing; whether its
// misses may be trusted. Returns it, with its first use counted. Caller holds g_indexes.lock.
KeptIndex FinishIndex(FreshIndex& fresh, const FolderId& id, const struct stat& info, const std::string& shown) {
    if (fresh.read == IndexRead::PastBound) {
        ReportPastBound(id, shown);
        fresh.index = KeptIndex{};
        fresh.index.form = KeptIndex::Form::PastBound;
        fresh.index.changed = info.st_ctim;
    }
    const int64_t slack = info.st_ctim.tv_nsec != 0 ? kFineStampSlackNs : kCoarseStampSlackNs;
    const auto own = g_indexes.ownChanges.find(id);
    fresh.index.missesTrusted = Nanoseconds(fresh.readStart) - Nanoseconds(info.st_ctim) > slack ||
                                (own != g_indexes.ownChanges.end() && SameTime(own->second, info.st_ctim));
    fresh.index.lastUse = ++g_indexes.uses;
    return std::move(fresh.index);
}

}  // namespace

std::string FindInFolderIgnoringCase(int fd, const std::string& name, const std::string& shown) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const FolderId id{info.st_dev, info.st_ino};
    std::lock_guard<std::mutex> guard(g_indexes.lock);
    auto kept = g_indexes.kept.find(id);
    if (kept != g_indexes.kept.end()) {
        if (SameTime(kept->second.changed, info.st_ctim)) {
            kept->second.lastUse = ++g_indexes.uses;
            Lookup look = LookUp(fd, kept->second, name);
            if (look.known) return std::move(look.name);
        }
        Forget(kept);
    }
    FreshIndex fresh = ReadFreshIndex(fd, info, nullptr);
    if (fresh.read != IndexRead::Read && fresh.read != IndexRead::PastBound) return {};
    KeptIndex index = FinishIndex(fresh, id, info, shown);
    // Freshly read, what it says holds now, whether later lookups may trust its misses or not.
    std::string found = LookUp(fd, index, name).name;
    Keep(id, std::move(index));
    return found;
}

FolderVisit VisitFolderNamesIndexing(int fd, const std::string& shown,
                                     const std::function<bool(const FolderName&)>& visit) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return VisitFolderNames(fd, visit);
    // Read without the lock: `visit` may take long, and an index read before a change is told
    // by its change time when it is looked at.
    FreshIndex fresh = ReadFreshIndex(fd, info, &visit);
    if (fresh.read == IndexRead::Stopped) return FolderVisit::Stopped;
    if (fresh.read == IndexRead::Unreadable) return FolderVisit::Unreadable;
    const FolderId id{info.st_dev, info.st_ino};
    std::lock_guard<std::mutex> guard(g_indexes.lock);
    if (const auto kept = g_indexes.kept.find(id); kept != g_indexes.kept.end()) Forget(kept);
    Keep(id, FinishIndex(fresh, id, info, shown));
    return FolderVisit::Whole;
}

struct timespec FolderChangeTime(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_ctim : timespec{};
}

void NoteOwnChange(int fd, const struct timespec& before, const std::string& made) {
    struct stat info;
    if (fstat(fd, &info) != 0) return;
    const FolderId id{info.st_dev, info.st_ino};
    std::lock_guard<std::mutex> guard(g_indexes.lock);
    if (g_indexes.ownChanges.size() >= kMostKeptFolders) g_indexes.ownChanges.clear();
    g_indexes.ownChanges[id] = info.st_ctim;
    const auto kept = g_indexes.kept.find(id);
    if (kept == g_indexes.kept.end()) return;
    // Changed by someone else too since it was read: it goes, as at a lookup.
    if (!SameTime(kept->second.changed, before)) return Forget(kept);
    KeptIndex index = std::move(kept->second);
    Forget(kept);
    index.changed = info.st_ctim;
    index.lastAsked.clear();  // made or removed since
    if (!made.empty() && index.form == KeptIndex::Form::HashesOnly) {
        index.madeSinceRead.push_back(ShortHash(made));
    } else if (!made.empty() && index.form == KeptIndex::Form::Full) {
        const auto offset = static_cast<uint32_t>(index.names.size());
        index.names.append(made);
        index.names.push_back('\0');
        ++index.count;
        if (index.count * 2 > index.slots.size()) {
            BuildSlots(index);
        } else {
            AddSlot(index, offset);
        }
        if (index.Bytes() > kMostFullIndexBytes) return;  // read afresh when next looked at
    }
    Keep(id, std::move(index));
}

void ForgetFolderIndexes() {
    std::lock_guard<std::mutex> guard(g_indexes.lock);
    g_indexes.kept.clear();
    g_indexes.bytes = 0;
    g_indexes.ownChanges.clear();
}
