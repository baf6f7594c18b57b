/*
 * Turns the raw bytes of an archive into decoded tables, and answers lookups and range checks
 * against them. LoadArchiveTables has to succeed first, since the other functions rely on the
 * header, key and tables it fills. A path is then walked by FindArchiveMember from the root
 * directory to an entry, StoredRange says where that entry's bytes lie, and DecodeArchiveMember
 * unpacks them once they are decrypted. Offsets taken from the tables are checked against the
 * table or archive size before use, so damaged data ends in a failed result.
 */
#include "data/archive_tables.h"

#include <cstring>
#include <set>

#include "platform/code_page.h"

namespace {

// a + b <= limit without overflow.
bool Fits(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

// Deepest folder nesting followed; deeper tables are damaged or looping.
constexpr int kMaxFolderDepth = 256;

}  // namespace

// The second XOR pass restores the encrypted bytes, because applying the same key stream twice
// cancels out. It needs the tables and key text, which still exist here since members are
// destroyed after this body. An owned image is simply dropped.
OpenArchive::~OpenArchive() {
    // An image lent by a caller goes back as it came.
    if (image != nullptr && ownedImage.empty() && decryptedInPlace) DecryptImageMembers(*this);
    if (file != nullptr) std::fclose(file);
}

// Reads from the image when there is one, otherwise from the file. A range past the archive's end
// fails before anything is copied.
bool OpenArchive::ReadBytes(uint64_t offset, uint8_t* out, size_t count) {
    if (!Fits(offset, count, size)) return false;
    if (count == 0) return true;
    if (image != nullptr) {
        std::memcpy(out, image + offset, count);
        return true;
    }
    if (file == nullptr) return false;
    // Sequential reads skip the seek. This works only while filePosition matches the real position
    // of the file, so nothing else may move it.
    if (filePosition != offset) {
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
        filePosition = offset;
    }
    size_t got = std::fread(out, 1, count, file);
    // Advances by the bytes really read, so the tracked position stays right after a short read,
    // which is still reported as a failure.
    filePosition += got;
    return got == count;
}

bool OpenArchive::FileEntryAt(uint64_t offset, ArchiveFileEntry& out) const {
    // Two steps: the first proves that the sum of table start and offset neither overflows nor
    // leaves the tables, so the second can add them and check that a whole entry fits.
    if (!Fits(header.fileTableOffset, offset, tables.size()) ||
        !Fits(header.fileTableOffset + offset, kArchiveFileEntrySize, tables.size()))
        return false;
    out = DecodeArchiveFileEntry(tables.data() + header.fileTableOffset + offset);
    return true;
}

bool OpenArchive::DirectoryAt(uint64_t offset, ArchiveDirectoryEntry& out) const {
    if (!Fits(header.directoryTableOffset, offset, tables.size()) ||
        !Fits(header.directoryTableOffset + offset, kArchiveDirectoryEntrySize, tables.size()))
        return false;
    out = DecodeArchiveDirectoryEntry(tables.data() + header.directoryTableOffset + offset);
    return true;
}

const uint8_t* OpenArchive::SearchNameAt(uint64_t nameOffset, size_t* paddedBytes) const {
    if (!Fits(nameOffset, 4, tables.size())) return nullptr;
    const uint8_t* entry = tables.data() + nameOffset;
    // A name entry starts with a 16-bit unit count and a 16-bit sum, followed by two equally long
    // copies of the name, search form then written form. With a count of 3 each copy has 12 bytes:
    // the search name is at +4, the written one at +16, and the entry ends at +28.
    const uint64_t bytes = 4ull * (entry[0] | (entry[1] << 8));
    if (!Fits(nameOffset + 4, 2 * bytes, tables.size())) return nullptr;
    *paddedBytes = static_cast<size_t>(bytes);
    return entry + 4;
}

const uint8_t* OpenArchive::WrittenNameAt(uint64_t nameOffset, size_t* paddedBytes) const {
    const uint8_t* search = SearchNameAt(nameOffset, paddedBytes);
    // Needs no check of its own, since SearchNameAt has already verified that both copies fit.
    return search == nullptr ? nullptr : search + *paddedBytes;
}

bool OpenArchive::FolderEntries(const ArchiveDirectoryEntry& folder, std::vector<ArchiveFileEntry>& out) const {
    out.clear();
    // Bounds the count by what the tables could hold at all, so a damaged count cannot cause a
    // huge allocation.
    if (folder.entryCount > tables.size() / kArchiveFileEntrySize) return false;
    out.resize(static_cast<size_t>(folder.entryCount));
    for (uint64_t i = 0; i < folder.entryCount; ++i)
        if (!FileEntryAt(folder.firstEntryOffset + i * kArchiveFileEntrySize, out[i])) return false;
    return true;
}

std::optional<ArchiveFileEntry> OpenArchive::FindInFolder(const ArchiveDirectoryEntry& folder,
                                                          const ArchiveSearchName& name, bool wantFolder) const {
    if (folder.entryCount > tables.size() / kArchiveFileEntrySize) return std::nullopt;
    for (uint64_t i = 0; i < folder.entryCount; ++i) {
        ArchiveFileEntry entry;
        // An entry outside the tables ends the search, whereas an entry with a bad name offset is
        // merely passed over below.
        if (!FileEntryAt(folder.firstEntryOffset + i * kArchiveFileEntrySize, entry)) return std::nullopt;
        if (entry.IsFolder() != wantFolder) continue;
        if (!Fits(entry.nameOffset, 4, tables.size())) continue;
        const uint8_t* head = tables.data() + entry.nameOffset;
        // Count and sum reject most entries cheaply. The equal count also makes both padded names
        // the same length, which the memcmp below relies on.
        if ((head[0] | (head[1] << 8)) != name.units || (head[2] | (head[3] << 8)) != name.sum) continue;
        size_t padded = 0;
        const uint8_t* stored = SearchNameAt(entry.nameOffset, &padded);
        if (stored != nullptr && std::memcmp(stored, name.bytes.data(), padded) == 0) return entry;
    }
    return std::nullopt;
}

std::string OpenArchive::KeyNameOf(const ArchiveFileEntry& entry) const {
    size_t padded = 0;
    const uint8_t* name = SearchNameAt(entry.nameOffset, &padded);
    if (name == nullptr) return {};
    // The result is in the archive's code page, not UTF-8, and is empty when the name lies outside
    // the tables.
    return std::string(reinterpret_cast<const char*>(name), ArchiveNameLength(name, padded, codePage));
}

// Works out the stored length from the sizes in the entry. X is the LZ stream if there is one,
// else the plain data; Huffman coding may cover all of X or only its two ends.
bool OpenArchive::StoredRange(const ArchiveFileEntry& e, uint64_t* offset, uint64_t* storedSize) const {
    uint64_t stored = e.dataSize;
    if (e.dataSize != 0) {
        const uint64_t x = e.lzSize != kArchiveNone ? e.lzSize : e.dataSize;
        if (e.huffmanSize != kArchiveNone) {
            const uint64_t span = 2ull * header.huffmanSpanKb * 1024;
            stored = e.huffmanSize;
            // Only the first and last huffmanSpanKb of a long X are coded, and the middle follows
            // as it is. With a span of 10 KB, X = 50000 and huffmanSize = 9000, the ends take
            // 20480 bytes, so 29520 raw bytes are added and 38520 are stored.
            if (header.huffmanSpanKb != kArchiveHuffmanWhole && x > span) {
                if (!Fits(stored, x - span, size)) return false;
                stored += x - span;
            }
        } else {
            stored = x;
        }
    } else {
        stored = 0;
    }
    if (!Fits(header.dataOffset, e.dataOffset, size) || !Fits(header.dataOffset + e.dataOffset, stored, size))
        return false;
    *offset = header.dataOffset + e.dataOffset;
    *storedSize = stored;
    return true;
}

bool LoadArchiveTables(OpenArchive& a, const std::string& keyText, bool forceCodePage932) {
    uint8_t head[kArchiveHeaderSize];
    // Signature and version are tested on four bytes first, so other files are turned away before
    // the rest of the header is read.
    if (!a.ReadBytes(0, head, 4)) return false;
    if ((head[0] | (head[1] << 8)) != kArchiveMagic || (head[2] | (head[3] << 8)) != kArchiveVersion) return false;
    if (!a.ReadBytes(4, head + 4, kArchiveHeaderSize - 4)) return false;
    a.header = DecodeArchiveHeader(head);
    a.codePage = forceCodePage932 ? 932 : NormalizeArchiveCodePage(a.header.codePage);
    a.noEncryption = (a.header.flags & kArchiveFlagNoEncryption) != 0;
    a.keyText = keyText;
    a.key = CreateArchiveKey(keyText);

    const ArchiveHeader& h = a.header;
    if (h.tablesOffset > a.size) return false;
    const bool packed = (h.flags & kArchiveFlagTablesUncompressed) == 0;
    // A packed block has no stored length of its own: it runs from tablesOffset to the end of the
    // archive. The check above keeps this subtraction from wrapping.
    const uint64_t storedSize = packed ? a.size - h.tablesOffset : h.tablesSize;
    if (!Fits(h.tablesOffset, storedSize, a.size)) return false;
    std::vector<uint8_t> stored(static_cast<size_t>(storedSize));
    if (!a.ReadBytes(h.tablesOffset, stored.data(), stored.size())) return false;
    // The layers come off in reverse order: XOR first, then Huffman, then LZ.
    if (!a.noEncryption) XorArchiveData(stored.data(), stored.size(), 0, a.key);
    if (!packed) {
        a.tables = std::move(stored);
    } else {
        // With a null output the decoder only reports the decoded size, which is checked before
        // memory is reserved for it. The LZ step below does the same.
        int64_t lzSize = HuffmanDecode(stored.data(), stored.size(), nullptr, 0);
        if (lzSize < 0 || static_cast<uint64_t>(lzSize) > stored.size() * 8ull) return false;
        std::vector<uint8_t> lz(static_cast<size_t>(lzSize));
        if (HuffmanDecode(stored.data(), stored.size(), lz.data(), lz.size()) != lzSize) return false;
        if (LzDecode(lz.data(), lz.size(), nullptr, 0) != static_cast<int64_t>(h.tablesSize) ||
            h.tablesSize > LzMaxDecodedSize(lz.size()))
            return false;
        a.tables.resize(h.tablesSize);
        if (LzDecode(lz.data(), lz.size(), a.tables.data(), a.tables.size()) != static_cast<int64_t>(h.tablesSize))
            return false;
    }
    ArchiveDirectoryEntry root;
    // The root directory must be readable, as every path lookup starts there.
    return a.DirectoryAt(0, root);
}

// Expects `stored` to be exactly the length given by StoredRange when the member is not Huffman
// coded or only its ends are.
bool DecodeArchiveMember(const OpenArchive& a, const ArchiveFileEntry& e, const std::vector<uint8_t>& stored,
                         std::vector<uint8_t>& out) {
    const bool lz = e.lzSize != kArchiveNone;
    const uint64_t x = lz ? e.lzSize : e.dataSize;
    std::vector<uint8_t> middle;  // X: the LZ stream, or the data itself
    const std::vector<uint8_t>* xBytes = &stored;
    if (e.huffmanSize != kArchiveNone) {
        const uint64_t h = e.huffmanSize;
        if (h > stored.size()) return false;
        const uint64_t half = static_cast<uint64_t>(a.header.huffmanSpanKb) * 1024;
        const bool whole = a.header.huffmanSpanKb == kArchiveHuffmanWhole || x <= 2 * half;
        const uint64_t coded = whole ? x : 2 * half;
        // Every code is at least one bit long, so H bytes decode to at most 8 H bytes.
        if (coded > h * 8 || (!whole && stored.size() - h != x - 2 * half)) return false;
        middle.resize(static_cast<size_t>(x));
        if (whole) {
            if (HuffmanDecode(stored.data(), h, middle.data(), middle.size()) != static_cast<int64_t>(x)) return false;
        } else {
            // Both ends were coded as one run, so they are decoded together and then split around
            // the raw middle. With 10 KB ends and X = 50000, the first 10240 bytes go to 0, the
            // 29520 raw bytes to 10240 and the last 10240 bytes to 39760.
            std::vector<uint8_t> ends(static_cast<size_t>(coded));
            if (HuffmanDecode(stored.data(), h, ends.data(), ends.size()) != static_cast<int64_t>(coded)) return false;
            std::memcpy(middle.data(), ends.data(), half);
            std::memcpy(middle.data() + half, stored.data() + h, x - 2 * half);
            std::memcpy(middle.data() + x - half, ends.data() + half, half);
        }
        xBytes = &middle;
    } else if (stored.size() != x) {
        return false;
    }
    if (!lz) {
        if (xBytes == &middle) {
            out = std::move(middle);
        } else {
            out = stored;
        }
        return true;
    }
    // Rejects a size the LZ stream could not produce before the output is allocated.
    if (e.dataSize > LzMaxDecodedSize(x)) return false;
    if (LzDecode(xBytes->data(), xBytes->size(), nullptr, 0) != static_cast<int64_t>(e.dataSize)) return false;
    out.resize(static_cast<size_t>(e.dataSize));
    return LzDecode(xBytes->data(), xBytes->size(), out.data(), out.size()) == static_cast<int64_t>(e.dataSize);
}

std::string ToArchiveCodePage(const std::string& utf8, uint32_t codePage) {
    if (codePage == 65001 || codePage == 32764) return utf8;
    std::string converted;
    if (!ConvertCodePage(utf8, 65001, static_cast<int>(codePage), converted)) return {};
    return converted;
}

bool FindArchiveMember(const OpenArchive& a, const std::string& memberPath, bool wantFolder, FoundArchiveMember& out) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : memberPath) {
        if (c == '\\' || c == '/') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last part is added even when empty, so a path ending in a separator fails at the name
    // check below.
    parts.push_back(current);
    ArchiveDirectoryEntry folder;
    if (!a.DirectoryAt(0, folder)) return false;
    out.folderKeyNames.clear();
    size_t first = parts.size() > 1 && parts[0].empty() ? 1 : 0;  // a leading separator: the root
    for (size_t i = first; i + 1 < parts.size(); ++i) {
        const std::string name = ToArchiveCodePage(parts[i], a.codePage);
        if (name.empty()) return false;
        auto entry = a.FindInFolder(folder, MakeArchiveSearchName(name, a.codePage), true);
        if (!entry || !a.DirectoryAt(entry->dataOffset, folder)) return false;
        // Inserting at the front gives innermost first: "a/b/c.dat" leaves b, then a.
        // MemberKeyText depends on this order.
        out.folderKeyNames.insert(out.folderKeyNames.begin(), a.KeyNameOf(*entry));
    }
    const std::string name = ToArchiveCodePage(parts.back(), a.codePage);
    if (name.empty()) return false;
    auto entry = a.FindInFolder(folder, MakeArchiveSearchName(name, a.codePage), wantFolder);
    if (!entry) return false;
    out.entry = *entry;
    return true;
}

std::string MemberKeyText(const OpenArchive& a, const FoundArchiveMember& member) {
    // For "a/b/c.dat" the text is the archive key text followed by the key names of c.dat, b and
    // a.
    std::string text = a.keyText + a.KeyNameOf(member.entry);
    for (const std::string& folder : member.folderKeyNames) text += folder;
    return text;
}

namespace {

// `chain` holds the folders from the current one out to the root. Each folder name is put in front
// before the descent and removed afterwards, so siblings get the right key.
void DecryptFolder(OpenArchive& a, const ArchiveDirectoryEntry& folder, FoundArchiveMember& chain,
                   std::set<uint64_t>& visited, int depth) {
    std::vector<ArchiveFileEntry> entries;
    if (depth > kMaxFolderDepth || !a.FolderEntries(folder, entries)) return;
    for (const ArchiveFileEntry& entry : entries) {
        if (entry.IsFolder()) {
            ArchiveDirectoryEntry child;
            // Each folder once: a table whose folders loop back is walked no further.
            if (!a.DirectoryAt(entry.dataOffset, child) || !visited.insert(entry.dataOffset).second) continue;
            chain.folderKeyNames.insert(chain.folderKeyNames.begin(), a.KeyNameOf(entry));
            DecryptFolder(a, child, chain, visited, depth + 1);
            chain.folderKeyNames.erase(chain.folderKeyNames.begin());
            continue;
        }
        uint64_t offset = 0, stored = 0;
        if (entry.dataSize == 0 || !a.StoredRange(entry, &offset, &stored)) continue;
        chain.entry = entry;
        // The member's decoded size is passed where the tables block passes 0, so the same value
        // must be used wherever these bytes are XORed.
        XorArchiveData(a.image + offset, static_cast<size_t>(stored), entry.dataSize,
                       CreateArchiveKey(MemberKeyText(a, chain)));
    }
}

}  // namespace

void DecryptImageMembers(OpenArchive& a) {
    if (a.image == nullptr || a.noEncryption) return;
    ArchiveDirectoryEntry root;
    if (!a.DirectoryAt(0, root)) return;
    FoundArchiveMember chain;
    // Starts with the root's offset, so a folder entry pointing back at the root is not walked
    // again.
    std::set<uint64_t> visited{0};
    DecryptFolder(a, root, chain, visited, 0);
}
