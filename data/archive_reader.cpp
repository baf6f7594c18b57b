/*
 * Serves files stored inside archives through handles with read, seek and tell, through whole
 * reads and through folder listings. ResolveArchivePath walks the folder prefixes of a path until
 * one names an archive, finds or loads it in the slot table and adds a reference; the rest of the
 * path is then looked up in that archive's tables. Streams and finds keep their reference until
 * they are closed, while whole reads give it back at once. The helpers in the anonymous namespace
 * use the shared g_ArchiveReader without locking, so their callers must hold its recursive lock.
 */
#include "data/archive_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "i18n/test_play_log.h"
#include "platform/code_page.h"
#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "data/archive_tables.h"

namespace {

constexpr size_t kMaxArchives = 4096;
constexpr size_t kMaxOpenFiles = 0x8000;
// The top four bits mark a member handle and the rest is its slot: slot 3 becomes 0xF0000003. A
// handle is thus never 0, which OpenArchiveMember returns for failure.
constexpr uint32_t kHandleMark = 0xF0000000u;
constexpr size_t kMaxSettingLength = 63;

// One open member. A coded member is decoded whole when opened and then read from memory; a plain
// one is read from the archive piece by piece.
struct ArchiveStream {
    int archiveSlot = -1;
    ArchiveFileEntry entry;
    uint64_t dataStart = 0;  // offset of the stored bytes in the archive
    bool coded = false;
    std::vector<uint8_t> decoded;  // whole data of a coded member
    ArchiveKey key{};
    bool decrypt = false;  // plain member bytes still need the XOR when read
    // Set only by a read that starts at the end, not by the one that fetches the last byte; a seek
    // clears it.
    bool atEnd = false;
    uint64_t position = 0;
};

// One running search. The matches are all gathered when it starts, and next is the index of the
// one to hand out next.
struct ArchiveFind {
    int archiveSlot = -1;
    std::vector<ArchiveFindData> matches;
    size_t next = 0;
};

struct ArchiveReader {
    std::recursive_mutex lock;
    std::string extension = "zant";
    // Empty optional means the default key text; a set but empty string is passed on as it is. It
    // is read when an archive file is loaded, so set it before the first access.
    std::optional<std::string> keyText;
    int priority = 0;
    std::vector<std::unique_ptr<OpenArchive>> archives = std::vector<std::unique_ptr<OpenArchive>>(kMaxArchives);
    std::vector<std::unique_ptr<ArchiveStream>> files;
    int openFiles = 0;
    std::vector<std::unique_ptr<ArchiveFind>> finds;
    std::string memoPrefix;  // upper-case folder prefix that found an archive last
    std::string memoArchivePath;
    // May be -1 while memoPrefix is still set: the archive was closed, and the next lookup reopens
    // it by memoArchivePath without a walk.
    int memoSlot = -1;
};

ArchiveReader g_ArchiveReader;

// Changes only the bytes "a" to "z", so the bytes of multi-byte UTF-8 characters pass through and
// the length stays the same. ResolveArchivePath relies on that when it uses one offset in both
// forms of a path.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string FullPath(const std::string& path) {
    const std::string slashed = GameFolderPath(path);
    std::error_code error;
    auto full = std::filesystem::absolute(slashed, error);
    return error ? slashed : full.string();
}

std::string ArchiveKeyTextSetting() {
    return g_ArchiveReader.keyText ? *g_ArchiveReader.keyText : std::string(kArchiveDefaultKeyPad);
}

// Closes every archive nobody holds.
void CloseUnreferencedArchives() {
    auto& r = g_ArchiveReader;
    for (size_t slot = 0; slot < r.archives.size(); ++slot) {
        if (r.archives[slot] && r.archives[slot]->referenceCount <= 0) {
            r.archives[slot].reset();
            // Another archive may fill this slot later, so the memo must not go on pointing at it.
            if (r.memoSlot == static_cast<int>(slot)) r.memoSlot = -1;
        }
    }
}

// Idle archives are closed only when no slot is empty; then the second pass looks again. Returns
// -1 when all archives are still held.
int FreeArchiveSlot() {
    auto& r = g_ArchiveReader;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t slot = 0; slot < r.archives.size(); ++slot)
            if (!r.archives[slot]) return static_cast<int>(slot);
        if (pass == 0) CloseUnreferencedArchives();
    }
    return -1;
}

int FindOpenArchive(const std::string& upperPath) {
    auto& r = g_ArchiveReader;
    for (size_t slot = 0; slot < r.archives.size(); ++slot)
        if (r.archives[slot] && r.archives[slot]->upperPath == upperPath) return static_cast<int>(slot);
    return -1;
}

// Reads the archive file at `path` (matched without regard to case) into a new record.
std::unique_ptr<OpenArchive> LoadArchiveFile(const std::string& path, bool intoMemory) {
    auto archive = std::make_unique<OpenArchive>();
    archive->file = OpenRegularFileStream(ResolveGamePath(path));
    if (archive->file == nullptr) return nullptr;
    if (std::fseek(archive->file, 0, SEEK_END) != 0) return nullptr;
    long size = std::ftell(archive->file);
    if (size < 0 || std::fseek(archive->file, 0, SEEK_SET) != 0) return nullptr;
    archive->size = static_cast<uint64_t>(size);
    if (intoMemory) {
        archive->ownedImage.resize(archive->size);
        // Has to come before image is set and while the file is still open, since this read is
        // what fills the buffer.
        if (!archive->ReadBytes(0, archive->ownedImage.data(), archive->ownedImage.size())) return nullptr;
        std::fclose(archive->file);
        archive->file = nullptr;
        archive->image = archive->ownedImage.data();
    }
    if (!LoadArchiveTables(*archive, ArchiveKeyTextSetting(), false)) return nullptr;
    // The tables must be loaded first, because they tell where the members lie. The flag then
    // keeps OpenMemberStream from applying the XOR a second time, which would scramble the bytes
    // again.
    if (intoMemory) {
        DecryptImageMembers(*archive);
        archive->decryptedInPlace = true;
    }
    return archive;
}

// Opens (or finds already open) the archive at `path`; its slot with one more reference, or -1.
int OpenArchiveByPath(const std::string& path, bool intoMemory) {
    const std::string upper = UpperAscii(FullPath(path));
    // An archive that is already open is shared as it stands: intoMemory has no effect on it, and
    // the call only adds a reference.
    int slot = FindOpenArchive(upper);
    if (slot >= 0) {
        ++g_ArchiveReader.archives[slot]->referenceCount;
        return slot;
    }
    slot = FreeArchiveSlot();
    if (slot < 0) return -1;
    auto archive = LoadArchiveFile(FullPath(path), intoMemory);
    if (!archive) return -1;
    archive->upperPath = upper;
    archive->referenceCount = 1;
    g_ArchiveReader.archives[slot] = std::move(archive);
    return slot;
}

// Reaching zero does not close the archive. It stays loaded for the next lookup until
// CloseUnreferencedArchives runs.
void LowerReference(int slot) {
    auto& archive = g_ArchiveReader.archives[slot];
    if (archive && archive->referenceCount > 0) --archive->referenceCount;
}

// The archive holding `path` (with one more reference) and the member path within it.
// Where the walk over the prefixes of `full` (and `upper`, its upper-case form) starts: at the data
// folder itself once the game has one, since only it and the folders below it are archives, so
// a long name costs the part below it once. False for a path outside the data folder. Without a
// data folder (tools), at the first component.
bool DataFolderStart(const std::string& full, const std::string& upper, size_t& start, bool& belowData) {
    std::string data = g_DataPath.empty() || g_DataPath[0] != '/' ? std::string() : UpperAscii(FullPath(g_DataPath));
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    if (data.empty()) {
        // The leading "/" of an absolute path (or "//" of a share) belongs to the first prefix.
        start = full.rfind("//", 0) == 0 ? 2 : full.rfind('/', 0) == 0 ? 1 : 0;
        return true;
    }
    // The data folder's own name is the first prefix: its whole-data archive.
    const size_t cut = data.find_last_of('/');
    // For the data folder "/Game/Data" this is 6, the start of "Data", so the first prefix tried
    // is "/Game/Data" itself.
    start = cut == std::string::npos ? 0 : cut + 1;
    belowData = true;
    // The separator test keeps a sibling such as "/Game/Data2/x" from passing as part of
    // "/Game/Data".
    return upper.size() > data.size() && upper.compare(0, data.size(), data) == 0 && upper[data.size()] == '/';
}

// On success the caller owns one reference and must hand it to a stream or find, or give it back
// with LowerReference. Whether the member exists is not checked here.
int ResolveArchivePath(const std::string& path, std::string& memberPath) {
    auto& r = g_ArchiveReader;
    const std::string full = FullPath(path);
    const std::string upper = UpperAscii(full);
    int slot = -1;
    size_t split = std::string::npos;
    const size_t memoLength = r.memoPrefix.size();
    // Files of one folder tend to be read in a row, so the last prefix is tried first. With
    // "/GAME/DATA/MAP" remembered, "/Game/Data/Map/a.png" matches and "/Game/Data/Maps/a.png" does
    // not.
    if (!r.memoPrefix.empty() && upper.size() > memoLength && upper.compare(0, memoLength, r.memoPrefix) == 0 &&
        (upper[memoLength] == '/' || upper[memoLength] == '\\')) {
        if (r.memoSlot >= 0 && r.archives[r.memoSlot]) {
            slot = r.memoSlot;
            ++r.archives[slot]->referenceCount;
        } else {
            slot = OpenArchiveByPath(r.memoArchivePath, false);
            // A failed reopen stores -1 here, and the full walk below takes over.
            r.memoSlot = slot;
        }
        if (slot >= 0) split = memoLength;
    }
    if (slot < 0) {
        size_t start = 0;
        bool belowData = false;
        if (!DataFolderStart(full, upper, start, belowData)) return -1;
        bool first = true;
        // Goes from the shortest prefix to the longest, so the outermost archive wins. For
        // "/Game/Data/Map/a.png" it tries "/Game/Data.zant", then "/Game/Data/Map.zant"; the last
        // component has no slash after it and is never tried.
        for (size_t i = start; i < full.size(); ++i) {
            if (full[i] != '/') continue;
            // Testing i == start first also keeps full[i - 1] from being read at index 0.
            if (i == start || full[i - 1] == '/') return -1;  // an empty component ends the walk
            const std::string archivePath = full.substr(0, i) + "." + r.extension;
            slot = OpenArchiveByPath(archivePath, false);
            if (slot >= 0) {
                r.memoPrefix = upper.substr(0, i);
                r.memoArchivePath = archivePath;
                r.memoSlot = slot;
                split = i;
                break;
            }
            // Neither an archive nor a folder below the data folder: nothing deeper can be one.
            if (belowData && !first && !IsGameFolder(full.substr(0, i))) return -1;
            first = false;
        }
    }
    if (slot < 0) return -1;
    memberPath = full.substr(split + 1);
    return slot;
}

// Builds the stream of a member of an open archive; nullptr when it is missing or damaged.
std::unique_ptr<ArchiveStream> OpenMemberStream(int slot, const std::string& memberPath) {
    OpenArchive& a = *g_ArchiveReader.archives[slot];
    FoundArchiveMember found;
    if (memberPath.empty() || !FindArchiveMember(a, memberPath, false, found)) return nullptr;
    auto stream = std::make_unique<ArchiveStream>();
    stream->archiveSlot = slot;
    stream->entry = found.entry;
    uint64_t stored = 0;
    if (!a.StoredRange(found.entry, &stream->dataStart, &stored)) return nullptr;
    if (!a.noEncryption) stream->key = CreateArchiveKey(MemberKeyText(a, found));
    const bool needsXor = !a.noEncryption && !a.decryptedInPlace;
    // An empty member counts as plain even when it has a coded size, as there is nothing to
    // decode.
    stream->coded = found.entry.dataSize != 0 &&
                    (found.entry.lzSize != kArchiveNone || found.entry.huffmanSize != kArchiveNone);
    if (!stream->coded) {
        // The bytes stay in the archive, and ReadStream applies the XOR to each piece it fetches.
        stream->decrypt = needsXor;
        return stream;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(stored));
    if (!a.ReadBytes(stream->dataStart, bytes.data(), bytes.size())) return nullptr;
    // The XOR covers the stored bytes, so it has to be undone before decoding. The key index
    // starts at the member's decoded size, not at 0.
    if (needsXor) XorArchiveData(bytes.data(), bytes.size(), found.entry.dataSize, stream->key);
    if (!DecodeArchiveMember(a, found.entry, bytes, stream->decoded)) return nullptr;
    return stream;
}

// Returns nullptr for a handle without the mark, past the table or already closed. -1 carries the
// mark too, but its slot 0x0FFFFFFF lies beyond the table.
ArchiveStream* StreamOf(int handle) {
    auto& r = g_ArchiveReader;
    const uint32_t value = static_cast<uint32_t>(handle);
    if ((value & kHandleMark) != kHandleMark) return nullptr;
    const size_t slot = value & ~kHandleMark;
    return slot < r.files.size() ? r.files[slot].get() : nullptr;
}

// Returns the bytes read, 0 at the end or -1 on a failed read, which leaves the position
// unchanged. With 10 bytes of data and position 8, a request for 5 gives 2; only the next call
// returns 0 and sets atEnd.
int64_t ReadStream(ArchiveStream& s, uint8_t* out, uint64_t n) {
    if (s.atEnd) return 0;
    if (s.position >= s.entry.dataSize) {
        s.atEnd = true;
        return 0;
    }
    // Cannot wrap, since the position was just found to be below dataSize.
    n = std::min(n, s.entry.dataSize - s.position);
    if (s.coded) {
        std::memcpy(out, s.decoded.data() + s.position, static_cast<size_t>(n));
    } else {
        OpenArchive& a = *g_ArchiveReader.archives[s.archiveSlot];
        if (!a.ReadBytes(s.dataStart + s.position, out, static_cast<size_t>(n))) return -1;
        // The key index follows the position, so reads may start anywhere: in a member of 100
        // bytes, a read from position 5 starts at key index 105.
        if (s.decrypt) XorArchiveData(out, static_cast<size_t>(n), s.entry.dataSize + s.position, s.key);
    }
    s.position += n;
    s.atEnd = false;
    return static_cast<int64_t>(n);
}

// Compares byte by byte and with regard to case, so both texts must already be upper-cased. "?"
// takes exactly one byte; "*" takes any number, including none, so "A*" matches "A".
bool MatchesMask(const std::string& name, size_t ni, const std::string& mask, size_t mi) {
    while (mi < mask.size()) {
        if (mask[mi] == '*') {
            // Tries each possible rest of the name, down to the empty one, against the mask after
            // the star.
            for (size_t k = ni; k <= name.size(); ++k)
                if (MatchesMask(name, k, mask, mi + 1)) return true;
            return false;
        }
        if (ni >= name.size() || (mask[mi] != '?' && mask[mi] != name[ni])) return false;
        ++ni;
        ++mi;
    }
    return ni == name.size();
}

std::string FromArchiveCodePage(const std::string& text, uint32_t codePage) {
    // Code page 65001 is UTF-8 already, the form callers get.
    if (codePage == 65001 || codePage == 32764) return text;
    std::string converted;
    ConvertCodePage(text, static_cast<int>(codePage), 65001, converted);
    return converted;
}

}  // namespace

void SetArchiveExtension(const std::string& extension) {
    std::lock_guard guard(g_ArchiveReader.lock);
    // An empty or overlong extension falls back to "zant" instead of being cut. It is kept without
    // a dot, which ResolveArchivePath adds.
    const bool usable = !extension.empty() && extension.size() <= kMaxSettingLength;
    g_ArchiveReader.extension = usable ? extension : "zant";
}

void SetArchiveKeyText(const char* keyText) {
    std::lock_guard guard(g_ArchiveReader.lock);
    if (keyText == nullptr) {
        g_ArchiveReader.keyText.reset();
    } else {
        // Unlike the extension, a text that is too long is cut to its first 63 bytes.
        g_ArchiveReader.keyText = std::string(keyText).substr(0, kMaxSettingLength);
    }
}

void SetArchivePriority(int priority) {
    std::lock_guard guard(g_ArchiveReader.lock);
    // 1 makes ReadArchiveMemberWhole leave a path to the disk file when there is one; other values
    // count as 0.
    g_ArchiveReader.priority = priority == 1 ? 1 : 0;
}

void ConfigureArchiveReader(const std::string& extension, const std::string& keyText, int priority) {
    // Accepts the extension with or without its dot, so ".pak" from a key file becomes "pak".
    SetArchiveExtension(!extension.empty() && extension[0] == '.' ? extension.substr(1) : extension);
    SetArchiveKeyText(keyText.c_str());
    SetArchivePriority(priority);
    // Registered after the settings, so that the first read through the file layer already finds
    // the right extension and key.
    SetArchiveReader(ReadArchiveMemberWhole, ArchiveHoldsMember);
    SetArchivesEnabled(true);
}

int PreloadArchive(const std::string& path, int /*asynchronous: loads are always finished at once*/) {
    std::lock_guard guard(g_ArchiveReader.lock);
    // The added reference is kept on purpose: it holds the archive in memory until ReleaseArchive
    // gives it back.
    return OpenArchiveByPath(path, true) >= 0 ? 0 : -1;
}

int ReleaseArchive(const std::string& path) {
    std::lock_guard guard(g_ArchiveReader.lock);
    int slot = FindOpenArchive(UpperAscii(FullPath(path)));
    // Releasing an archive that is not open counts as success.
    if (slot < 0) return 0;
    LowerReference(slot);
    // Closes every archive without a reference, not only this one, and leaves this one open while
    // a stream, find or second preload still holds it.
    CloseUnreferencedArchives();
    return 0;
}

int OpenArchiveFromMemory(uint8_t* image, size_t size, bool copy, bool readOnly, const char* keyText,
                          const std::string& name) {
    std::lock_guard guard(g_ArchiveReader.lock);
    if (image == nullptr) return -1;
    int slot = FreeArchiveSlot();
    if (slot < 0) return -1;
    auto archive = std::make_unique<OpenArchive>();
    if (copy) {
        archive->ownedImage.assign(image, image + size);
        archive->image = archive->ownedImage.data();
    } else {
        // Without a copy the archive works on the caller's buffer, which must stay valid as long
        // as the archive is open.
        archive->image = image;
    }
    archive->size = size;
    archive->readOnly = readOnly;
    const std::string key = keyText ? std::string(keyText).substr(0, kMaxSettingLength) : kArchiveDefaultKeyPad;
    if (!LoadArchiveTables(*archive, key, true)) {
        archive->image = nullptr;
        return -1;
    }
    // This rewrites the image, so with neither copy nor readOnly the caller's own bytes change. A
    // readOnly image keeps its encrypted bytes, and the XOR is applied to what is read from it.
    if (!readOnly && !archive->noEncryption) {
        DecryptImageMembers(*archive);
        archive->decryptedInPlace = true;
    }
    archive->upperPath = UpperAscii(name);
    archive->referenceCount = 1;
    g_ArchiveReader.archives[slot] = std::move(archive);
    return slot;
}

const uint8_t* GetArchiveImage(int slot, size_t* size) {
    std::lock_guard guard(g_ArchiveReader.lock);
    if (slot < 0 || slot >= static_cast<int>(kMaxArchives) || !g_ArchiveReader.archives[slot]) return nullptr;
    const OpenArchive& a = *g_ArchiveReader.archives[slot];
    // An archive read from its file has no image: the result is then nullptr and the size 0.
    if (size != nullptr) *size = a.image ? static_cast<size_t>(a.size) : 0;
    return a.image;
}

bool GetArchiveMemberLocation(int slot, const std::string& memberPath, uint64_t* offset, uint64_t* size) {
    std::lock_guard guard(g_ArchiveReader.lock);
    if (slot < 0 || slot >= static_cast<int>(kMaxArchives) || !g_ArchiveReader.archives[slot]) return false;
    const OpenArchive& a = *g_ArchiveReader.archives[slot];
    FoundArchiveMember found;
    uint64_t start = 0, stored = 0;
    // Gives the range of the stored bytes, which for a coded member are still coded. On failure
    // offset and size are left untouched.
    if (!FindArchiveMember(a, memberPath, false, found) || !a.StoredRange(found.entry, &start, &stored)) return false;
    *offset = start;
    *size = stored;
    return true;
}

void CloseAllArchives() {
    std::lock_guard guard(g_ArchiveReader.lock);
    auto& r = g_ArchiveReader;
    // Streams and finds refer to archives by slot, so they go first. Reference counts are ignored,
    // and handles given out before are no longer valid.
    r.files.clear();
    r.finds.clear();
    r.openFiles = 0;
    for (auto& archive : r.archives) archive.reset();
    r.memoPrefix.clear();
    r.memoSlot = -1;
}

int OpenArchiveMember(const std::string& path, int /*asynchronous*/) {
    std::lock_guard guard(g_ArchiveReader.lock);
    auto& r = g_ArchiveReader;
    if (r.openFiles >= static_cast<int>(kMaxOpenFiles)) {
        WriteTestPlayLog(L"同時に開けるファイルの数が限界を超えました\n");
        return 0;
    }
    size_t slot = 0;
    while (slot < r.files.size() && r.files[slot]) ++slot;
    std::string memberPath;
    int archiveSlot = ResolveArchivePath(path, memberPath);
    if (archiveSlot < 0) return 0;
    auto stream = OpenMemberStream(archiveSlot, memberPath);
    if (!stream) {
        // No stream took over the reference from ResolveArchivePath, so it is given back here.
        LowerReference(archiveSlot);
        return 0;
    }
    // The table grows only once the stream exists, so failed opens leave no empty slots behind.
    if (slot == r.files.size()) r.files.emplace_back();
    r.files[slot] = std::move(stream);
    ++r.openFiles;
    return static_cast<int>(static_cast<uint32_t>(slot) | kHandleMark);
}

void CloseArchiveMember(int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    ArchiveStream* s = StreamOf(handle);
    if (s == nullptr) return;
    // Must come before the reset, which destroys the stream that s points to.
    LowerReference(s->archiveSlot);
    g_ArchiveReader.files[static_cast<uint32_t>(handle) & ~kHandleMark].reset();
    --g_ArchiveReader.openFiles;
}

int64_t TellArchiveMember(int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    ArchiveStream* s = StreamOf(handle);
    return s == nullptr ? -1 : static_cast<int64_t>(s->position);
}

int SeekArchiveMember(int handle, int64_t offset, int origin) {
    std::lock_guard guard(g_ArchiveReader.lock);
    ArchiveStream* s = StreamOf(handle);
    if (s == nullptr) return -1;
    const int64_t size = static_cast<int64_t>(std::min<uint64_t>(s->entry.dataSize, INT64_MAX));
    // Origin 1 counts from the current position and 2 from the end; other values count from the
    // start.
    int64_t base = origin == 1 ? static_cast<int64_t>(s->position) : origin == 2 ? size : 0;
    // Only a positive offset can overflow, as base is never negative. The result is then held
    // within the member: seeking to 150 in 100 bytes lands at 100 and still returns 0.
    int64_t target = offset > 0 && base > INT64_MAX - offset ? INT64_MAX : base + offset;
    s->position = static_cast<uint64_t>(std::clamp<int64_t>(target, 0, size));
    s->atEnd = false;
    return 0;
}

int64_t ReadArchiveMember(void* buffer, size_t elementSize, size_t elementCount, int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    ArchiveStream* s = StreamOf(handle);
    if (s == nullptr) return -1;
    if (elementSize == 0 || elementCount == 0) return 0;
    if (elementCount > UINT64_MAX / elementSize) return -1;
    int64_t got = ReadStream(*s, static_cast<uint8_t*>(buffer), elementSize * elementCount);
    // Counts whole elements, but the position moves by bytes: with 10 bytes left, reading 5
    // elements of 4 bytes returns 2 and leaves the position at the end.
    return got < 0 ? -1 : got / static_cast<int64_t>(elementSize);
}

int ArchiveMemberAtEnd(int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    ArchiveStream* s = StreamOf(handle);
    // -1 means at the end; an invalid handle gives 0, just like a member with data left.
    return s != nullptr && s->atEnd ? -1 : 0;
}

int ArchiveMemberIdle(int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    // Opening and reading finish before they return, so a valid handle is never busy.
    return StreamOf(handle) != nullptr ? 1 : -1;
}

int IsArchiveMemberHandle(int handle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    return StreamOf(handle) != nullptr ? 1 : -1;
}

int CountOpenArchiveMembers() {
    std::lock_guard guard(g_ArchiveReader.lock);
    return g_ArchiveReader.openFiles;
}

int ReadArchiveMemberWhole(const std::string& path, std::vector<uint8_t>& out) {
    std::lock_guard guard(g_ArchiveReader.lock);
    // Returning 0 leaves the path to the caller, which can then read the disk file.
    if (g_ArchiveReader.priority == 1 && IsGameDiskFile(path)) return 0;
    std::string memberPath;
    int archiveSlot = ResolveArchivePath(path, memberPath);
    if (archiveSlot < 0) return 0;
    auto stream = OpenMemberStream(archiveSlot, memberPath);
    int result = 0;
    if (stream) {
        out.resize(static_cast<size_t>(stream->entry.dataSize));
        // An empty member succeeds too: 0 bytes wanted and 0 read give 1.
        result = ReadStream(*stream, out.data(), out.size()) == static_cast<int64_t>(out.size()) ? 1 : 0;
        if (result == 0) out.clear();
    }
    LowerReference(archiveSlot);
    return result;
}

// Looks the member up without reading or decoding it, so true does not promise that its data is
// intact. The priority setting plays no part here.
bool ArchiveHoldsMember(const std::string& path) {
    std::lock_guard guard(g_ArchiveReader.lock);
    std::string memberPath;
    int archiveSlot = ResolveArchivePath(path, memberPath);
    if (archiveSlot < 0) return false;
    FoundArchiveMember found;
    bool held = !memberPath.empty() &&
                FindArchiveMember(*g_ArchiveReader.archives[archiveSlot], memberPath, false, found);
    LowerReference(archiveSlot);
    return held;
}

// Only the last component of the pattern may hold wildcards; the folders before it are looked up
// by name. The handle is an index from 0 up, so 0 is a valid search here and -1 means no match.
int FindFirstArchiveEntry(const std::string& pattern, ArchiveFindData& data) {
    std::lock_guard guard(g_ArchiveReader.lock);
    auto& r = g_ArchiveReader;
    std::string memberPattern;
    int archiveSlot = ResolveArchivePath(pattern, memberPattern);
    if (archiveSlot < 0) return -1;
    const OpenArchive& a = *r.archives[archiveSlot];
    const size_t cut = memberPattern.find_last_of("/\\");
    // Brought into the archive's code page and upper case, the form in which entry names are
    // compared below.
    const std::string mask = UpperAscii(
        ToArchiveCodePage(cut == std::string::npos ? memberPattern : memberPattern.substr(cut + 1), a.codePage));
    ArchiveDirectoryEntry folder;
    // The entry at offset 0 is the root folder, used when the pattern names no folder.
    bool found = a.DirectoryAt(0, folder);
    if (found && cut != std::string::npos) {
        FoundArchiveMember member;
        found = FindArchiveMember(a, memberPattern.substr(0, cut), true, member) &&
                a.DirectoryAt(member.entry.dataOffset, folder);
    }
    auto find = std::make_unique<ArchiveFind>();
    find->archiveSlot = archiveSlot;
    std::vector<ArchiveFileEntry> entries;
    if (found && a.FolderEntries(folder, entries)) {
        for (const ArchiveFileEntry& entry : entries) {
            size_t padded = 0;
            const uint8_t* written = a.WrittenNameAt(entry.nameOffset, &padded);
            // Matching uses the search form of the name, while the result carries the name as it
            // was written.
            if (written == nullptr || !MatchesMask(a.KeyNameOf(entry), 0, mask, 0)) continue;
            std::string name(reinterpret_cast<const char*>(written), ArchiveNameLength(written, padded, a.codePage));
            find->matches.push_back({FromArchiveCodePage(name, a.codePage), entry.IsFolder(),
                                     entry.IsFolder() ? 0 : entry.dataSize, entry.creationTime, entry.writeTime});
        }
        if (MatchesMask(".", 0, mask, 0)) find->matches.push_back({".", true, 0, 0, 0});
        // The root has no parent, so ".." is reported only for folders below it.
        if (folder.parentOffset != kArchiveNone && MatchesMask("..", 0, mask, 0))
            find->matches.push_back({"..", true, 0, 0, 0});
    }
    if (find->matches.empty()) {
        LowerReference(archiveSlot);
        return -1;
    }
    data = find->matches[0];
    // The first match has already gone out through data.
    find->next = 1;
    size_t slot = 0;
    while (slot < r.finds.size() && r.finds[slot]) ++slot;
    if (slot == r.finds.size()) r.finds.emplace_back();
    r.finds[slot] = std::move(find);
    return static_cast<int>(slot);
}

int FindNextArchiveEntry(int findHandle, ArchiveFindData& data) {
    std::lock_guard guard(g_ArchiveReader.lock);
    auto& finds = g_ArchiveReader.finds;
    if (findHandle < 0 || findHandle >= static_cast<int>(finds.size()) || !finds[findHandle]) return -1;
    ArchiveFind& find = *finds[findHandle];
    // Running out of matches does not end the search; its archive stays held until
    // FindCloseArchive.
    if (find.next >= find.matches.size()) return -1;
    data = find.matches[find.next++];
    return 0;
}

void FindCloseArchive(int findHandle) {
    std::lock_guard guard(g_ArchiveReader.lock);
    auto& finds = g_ArchiveReader.finds;
    if (findHandle < 0 || findHandle >= static_cast<int>(finds.size()) || !finds[findHandle]) return;
    // Gives back the reference that FindFirstArchiveEntry kept for this search.
    LowerReference(finds[findHandle]->archiveSlot);
    finds[findHandle].reset();
}
