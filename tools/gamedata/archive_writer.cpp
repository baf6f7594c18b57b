/*
 * Turns a folder, or a list of named byte blocks, into one archive. Packing collects a folder's
 * files, BuildArchive arranges them into a tree, fixes the places of their table entries, then
 * codes and encrypts each member's bytes and appends them behind a blank header. The names and the
 * two entry tables follow the data, and the header is filled in last, when the sizes are known.
 * LzEncode and HuffmanEncode serve both the members and the tables, with the Huffman pass working
 * on the LZ result. The last function stands apart and builds the bytes of a key file.
 */
#include "tools/gamedata/archive_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/code_page.h"
#include "data/data_file_reader.h"

namespace {

// MSB-first bits for the Huffman header.
struct BitWriterMsb {
    std::vector<uint8_t> bytes;
    // Counts the bits written so far; a new zero byte is added whenever it reaches a multiple of
    // eight, so the last byte may be partly filled with zero bits.
    size_t bit = 0;
    void Put(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (bit % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bit % 8));
            ++bit;
        }
    }
};

// Gives at least 1, so zero still takes one bit, and at most 64. For 5 the shifts leave 2, 1 and
// 0, which gives 3.
int BitLength(uint64_t value) {
    int n = 1;
    while (n < 64 && (value >> n) != 0) ++n;
    return n;
}

// Smallest m with v below 2^(2m+2).
int WeightWidth(uint32_t v) {
    // The limit of 7 lets the result fit the header's three bits, and its 16 value bits hold the
    // difference between any two weights. A value of 300 passes 4, 16, 64 and 256 and stops at 4,
    // so it is written in 10 bits.
    int m = 0;
    while (m < 7 && v >= (1u << (2 * m + 2))) ++m;
    return m;
}

// Writes both sizes, each behind a six-bit field holding its bit length minus one, and then the
// 256 weights as differences from the one before. The length of the result thus depends on the
// sizes, which HuffmanEncode has to allow for.
std::vector<uint8_t> HuffmanHeader(uint64_t decodedSize, uint64_t codedSize, const std::array<uint16_t, 256>& weights) {
    BitWriterMsb w;
    int a = BitLength(decodedSize);
    w.Put(static_cast<uint64_t>(a - 1), 6);
    w.Put(decodedSize, a);
    int b = BitLength(codedSize);
    w.Put(static_cast<uint64_t>(b - 1), 6);
    w.Put(codedSize, b);
    uint16_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        // A weight of 7 after one of 10 gives -3: width 0 in three bits, sign 1, then 3 in two
        // bits, six bits in all.
        int delta = i == 0 ? weights[0] : static_cast<int>(weights[i]) - previous;
        uint32_t v = static_cast<uint32_t>(delta < 0 ? -delta : delta);
        int m = WeightWidth(v);
        w.Put(static_cast<uint64_t>(m), 3);
        w.Put(delta < 0 ? 1 : 0, 1);
        w.Put(v, 2 * m + 2);
        previous = weights[i];
    }
    return w.bytes;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A name that cannot be converted keeps its UTF-8 bytes instead of stopping the build.
std::string ToCodePage(const std::string& utf8, uint32_t codePage) {
    if (codePage == 65001 || codePage == 32764) return utf8;
    std::string out;
    return ConvertCodePage(utf8, 65001, static_cast<int>(codePage), out) ? out : utf8;
}

// A folder owns its subfolders, while `parent` and `files` only point: the members must outlive
// the tree. `files` and `fileNames` run in step, one name for each file. The offsets are in bytes
// within their own tables; the root's own entry stays at 0, the first place in the file table.
struct FolderNode {
    std::string name;  // in the archive's code page
    std::vector<std::unique_ptr<FolderNode>> folders;
    std::vector<const ArchiveMemberSpec*> files;
    std::vector<std::string> fileNames;
    uint64_t directoryOffset = 0;
    uint64_t ownEntryOffset = 0;
    uint64_t firstEntryOffset = 0;
    FolderNode* parent = nullptr;
};

// Appends one name record: unit count and sum, two bytes each with the low one first, then the
// search name, then the name as written, padded with the search name's size in view. The offset
// returned is from the start of the names and goes into the file entry.
uint64_t AddName(std::vector<uint8_t>& names, const std::string& name, uint32_t codePage) {
    const uint64_t offset = names.size();
    ArchiveSearchName search = MakeArchiveSearchName(name, codePage);
    uint8_t head[4] = {static_cast<uint8_t>(search.units), static_cast<uint8_t>(search.units >> 8),
                       static_cast<uint8_t>(search.sum), static_cast<uint8_t>(search.sum >> 8)};
    names.insert(names.end(), head, head + 4);
    names.insert(names.end(), search.bytes.begin(), search.bytes.end());
    std::string written = PadArchiveName(name, search.bytes.size());
    names.insert(names.end(), written.begin(), written.end());
    return offset;
}

// The form of a name that goes into member keys: the search name cut to its measured length, so
// that what AddName stores beyond that length does not enter the key.
std::string KeyName(const std::string& name, uint32_t codePage) {
    ArchiveSearchName search = MakeArchiveSearchName(name, codePage);
    return search.bytes.substr(0, ArchiveNameLength(reinterpret_cast<const uint8_t*>(search.bytes.data()),
                                                    search.bytes.size(), codePage));
}

// The stored bytes of one member and its entry's size fields.
std::vector<uint8_t> EncodeMember(const std::vector<uint8_t>& data, const ArchiveWriteOptions& o, ArchiveFileEntry& e) {
    // Fills in the size fields alone; the caller sets the data offset. kArchiveNone stays in a
    // field whose coding was not used, and an empty member keeps it in both.
    e.dataSize = data.size();
    e.lzSize = kArchiveNone;
    e.huffmanSize = kArchiveNone;
    if (data.empty()) return {};
    bool useLz = o.coding == ArchiveCoding::Lz || o.coding == ArchiveCoding::LzHuffman;
    bool useHuffman = o.coding == ArchiveCoding::Huffman || o.coding == ArchiveCoding::LzHuffman;
    std::vector<uint8_t> x = data;
    if (o.coding == ArchiveCoding::Auto || useLz) {
        std::vector<uint8_t> lz = LzEncode(data.data(), data.size());
        // A coding asked for by name is kept even when it makes the data larger; Auto keeps it
        // only when it saves bytes.
        if (useLz || lz.size() < data.size()) {
            useLz = true;
            x = std::move(lz);
        }
    }
    if (useLz) e.lzSize = x.size();
    const uint64_t half = static_cast<uint64_t>(o.huffmanSpanKb) * 1024;
    // With a span of 1, half is 1024 bytes. An input of 3000 bytes then has its first and last
    // 1024 coded and the 952 between left as they are; at 2048 or fewer the two ends would meet or
    // overlap, so the whole is coded.
    const bool whole = o.huffmanSpanKb == kArchiveHuffmanWhole || x.size() <= 2 * half;
    std::vector<uint8_t> ends;
    if (whole) {
        ends = x;
    } else {
        ends.assign(x.begin(), x.begin() + half);
        ends.insert(ends.end(), x.end() - half, x.end());
    }
    std::vector<uint8_t> huffman;
    if (o.coding == ArchiveCoding::Auto || useHuffman) {
        huffman = HuffmanEncode(ends.data(), ends.size());
        if (!useHuffman && huffman.size() < ends.size()) useHuffman = true;
    }
    if (!useHuffman) return x;
    // Taken before the middle is added, so it measures the coded ends alone and shows where the
    // plain middle begins.
    e.huffmanSize = huffman.size();
    if (!whole) huffman.insert(huffman.end(), x.begin() + half, x.end() - half);
    return huffman;
}

}  // namespace

// Greedy LZ coding: at each position the longest match found among recent places with the same
// four-byte hash is written as a reference, or else one byte goes out as it is. An escape byte
// marks the references.
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size) {
    std::array<size_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    // The rarest byte value is the cheapest escape, since each plain occurrence of it must be
    // written twice.
    const uint8_t escape = static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
    std::vector<uint8_t> out(9, 0);
    out[8] = escape;
    // The limits follow from the format: a distance less one fits three bytes, and a length less
    // four fits 13 bits. kChain bounds the search, trading some compression for speed on
    // repetitive data.
    constexpr size_t kHashBits = 16, kMaxDistance = 1u << 24, kMaxLength = 8191 + 4, kChain = 16;
    // `head` holds the latest position for each hash and `previous` links it to the one before; -1
    // ends a chain.
    std::vector<int64_t> head(1u << kHashBits, -1);
    std::vector<int64_t> previous(size, -1);
    auto hash = [&](size_t i) {
        uint32_t v;
        std::memcpy(&v, data + i, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        // The hash reads four bytes, so the last three positions never enter the chains.
        if (i + 4 > size) return;
        uint32_t h = hash(i);
        previous[i] = head[h];
        head[h] = static_cast<int64_t>(i);
    };
    size_t i = 0;
    while (i < size) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + 4 <= size) {
            int64_t candidate = head[hash(i)];
            for (size_t step = 0; candidate >= 0 && step < kChain; ++step, candidate = previous[candidate]) {
                const size_t distance = i - static_cast<size_t>(candidate);
                // Chains run from newest to oldest, so once one candidate is too far, the rest are
                // too.
                if (distance > kMaxDistance) break;
                size_t length = 0;
                // A match may run past position i into the bytes it is itself describing, so a
                // long run of one byte becomes a reference at distance 1. Decoding must therefore
                // copy byte by byte, front to back.
                const size_t limit = std::min(kMaxLength, size - i);
                while (length < limit && data[candidate + length] == data[i + length]) ++length;
                // Only a longer match replaces the best, so among equals the nearest wins, whose
                // distance may take fewer bytes.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
            }
        }
        if (bestLength >= 4) {
            const size_t stored = bestDistance - 1;
            const uint32_t distanceBytes = stored < 0x100 ? 1 : stored < 0x10000 ? 2 : 3;
            const size_t extra = bestLength - 4;
            // The low two bits give the distance bytes less one, bit 2 tells of a further length
            // byte, and the top five bits hold the low part of the length. Length 100 at distance
            // 300 gives extra 96 and stored 299, so the code is 5, followed by 3, 0x2B and 0x01.
            uint32_t code = static_cast<uint32_t>((extra & 31) << 3) | (distanceBytes - 1);
            if (extra > 31) code |= 4;
            out.push_back(escape);
            // Codes from the escape value up are raised by one, so a code never equals the escape
            // and a doubled escape can only mean the plain byte. The largest code is 254, so the
            // step cannot overflow.
            out.push_back(static_cast<uint8_t>(code >= escape ? code + 1 : code));
            if (extra > 31) out.push_back(static_cast<uint8_t>(extra >> 5));
            for (uint32_t k = 0; k < distanceBytes; ++k) out.push_back(static_cast<uint8_t>(stored >> (8 * k)));
            // Positions inside the match are entered too, so that later matches can start there.
            for (size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            out.push_back(data[i]);
            if (data[i] == escape) out.push_back(escape);
            insert(i);
            ++i;
        }
    }
    const uint64_t codedSize = out.size();
    // Fills the first eight bytes reserved at the start: the plain size, then the coded size, low
    // byte first. The coded size counts the nine head bytes.
    for (int k = 0; k < 4; ++k) {
        out[k] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * k));
        out[4 + k] = static_cast<uint8_t>(codedSize >> (8 * k));
    }
    return out;
}

std::vector<uint8_t> HuffmanEncode(const uint8_t* data, size_t size) {
    std::array<uint64_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    const uint64_t most = *std::max_element(counts.begin(), counts.end());
    std::array<uint16_t, 256> weights{};
    for (int i = 0; i < 256; ++i) {
        // Large counts are scaled to 16 bits and rounded up, so a byte that occurs never gets
        // weight 0. With a highest count of 131070, a count of 1 still becomes 1.
        uint64_t w = most > 65535 ? (counts[i] * 65535 + most - 1) / most : counts[i];
        weights[i] = static_cast<uint16_t>(w);
    }
    ArchiveHuffmanTree tree;
    // The tree is built from the scaled weights, the same ones the header carries, so a reader can
    // rebuild it exactly.
    BuildArchiveHuffmanTree(weights, tree);
    // Each byte's code, root first.
    std::array<std::vector<uint8_t>, 256> codes;
    for (int symbol = 0; symbol < 256; ++symbol) {
        // The climb from leaf to root yields the bits backwards, hence the reversal after it.
        for (int node = symbol; tree.parent[node] != -1; node = tree.parent[node]) {
            const int parent = tree.parent[node];
            codes[symbol].push_back(tree.child[parent][1] == node ? 1 : 0);
        }
        std::reverse(codes[symbol].begin(), codes[symbol].end());
    }
    std::vector<uint8_t> stream;
    size_t bit = 0;
    for (size_t i = 0; i < size; ++i) {
        for (uint8_t b : codes[data[i]]) {
            if (bit % 8 == 0) stream.push_back(0);
            // The codes fill each byte from its lowest bit, unlike the header, which starts at the
            // highest.
            stream.back() |= static_cast<uint8_t>(b << (bit % 8));
            ++bit;
        }
    }
    uint64_t total = stream.size();
    std::vector<uint8_t> header;
    // The header names the total size, its own length included, and a larger total may need more
    // bits. It is rebuilt until the total it names is the one it makes.
    for (int round = 0; round < 4; ++round) {
        header = HuffmanHeader(size, total, weights);
        if (header.size() + stream.size() == total) break;
        total = header.size() + stream.size();
    }
    Append(header, stream);
    return header;
}

// The result is the header, the member data, then the names, file entries and directory entries as
// one block.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMemberSpec>& members, const ArchiveWriteOptions& o) {
    const uint32_t codePage = NormalizeArchiveCodePage(o.codePage);
    const std::string keyText = o.keyText.substr(0, 63);

    // The folder tree, in the order members name them.
    FolderNode root;
    // The path "a/b/c.png" walks or creates folders a and b and leaves c.png as the file name.
    // Folders are matched by their converted names, so members that share one meet in the same
    // node.
    for (const ArchiveMemberSpec& member : members) {
        FolderNode* folder = &root;
        std::string rest = member.path;
        for (size_t cut; (cut = rest.find('/')) != std::string::npos; rest = rest.substr(cut + 1)) {
            const std::string name = ToCodePage(rest.substr(0, cut), codePage);
            auto found = std::find_if(folder->folders.begin(), folder->folders.end(),
                                      [&](const auto& f) { return f->name == name; });
            if (found == folder->folders.end()) {
                folder->folders.push_back(std::make_unique<FolderNode>());
                folder->folders.back()->name = name;
                folder->folders.back()->parent = folder;
                // Adding a folder may move the vector's storage, so the iterator is taken afresh.
                found = folder->folders.end() - 1;
            }
            folder = found->get();
        }
        folder->files.push_back(&member);
        folder->fileNames.push_back(ToCodePage(rest, codePage));
    }

    // Folders breadth first: root's own entry, then each folder's entries together.
    std::vector<FolderNode*> order{&root};
    // The list grows while it is walked, which is why it is indexed and its size read again each
    // time.
    for (size_t i = 0; i < order.size(); ++i)
        for (auto& child : order[i]->folders) order.push_back(child.get());
    // Place 0 belongs to the root's own entry. If the root holds two folders and a file, they take
    // places 1 to 3, and the first folder's contents begin at place 4.
    uint64_t nextEntry = kArchiveFileEntrySize;
    for (size_t i = 0; i < order.size(); ++i) {
        FolderNode* f = order[i];
        f->directoryOffset = i * kArchiveDirectoryEntrySize;
        f->firstEntryOffset = nextEntry;
        for (size_t k = 0; k < f->folders.size(); ++k)
            f->folders[k]->ownEntryOffset = nextEntry + k * kArchiveFileEntrySize;
        nextEntry += (f->folders.size() + f->files.size()) * kArchiveFileEntrySize;
    }

    std::vector<uint8_t> archive(kArchiveHeaderSize, 0);
    std::vector<uint8_t> names;
    std::vector<uint8_t> fileTable(nextEntry, 0);
    std::vector<uint8_t> directoryTable(order.size() * kArchiveDirectoryEntrySize, 0);
    ArchiveFileEntry rootEntry;
    rootEntry.nameOffset = AddName(names, "", codePage);
    rootEntry.attributes = kArchiveAttributeFolder;
    rootEntry.lzSize = rootEntry.huffmanSize = kArchiveNone;
    EncodeArchiveFileEntry(rootEntry, fileTable.data());

    for (FolderNode* f : order) {
        ArchiveDirectoryEntry dir;
        dir.fileEntryOffset = f->ownEntryOffset;
        dir.parentOffset = f->parent ? f->parent->directoryOffset : kArchiveNone;
        dir.entryCount = f->folders.size() + f->files.size();
        dir.firstEntryOffset = f->firstEntryOffset;
        EncodeArchiveDirectoryEntry(dir, directoryTable.data() + f->directoryOffset);
        std::string folderKeys;  // search names of the enclosing folders, innermost first
        // For a file in a/b this gives b's name and then a's; the root is left out.
        for (FolderNode* up = f; up->parent != nullptr; up = up->parent) folderKeys += KeyName(up->name, codePage);
        uint64_t slot = f->firstEntryOffset;
        // Subfolders must come before files and in this order, since ownEntryOffset was worked out
        // that way.
        for (auto& child : f->folders) {
            ArchiveFileEntry e;
            e.nameOffset = AddName(names, child->name, codePage);
            e.attributes = kArchiveAttributeFolder;
            e.creationTime = e.accessTime = e.writeTime = o.fileTime;
            // For a folder this field points to its directory entry rather than to data.
            e.dataOffset = child->directoryOffset;
            EncodeArchiveFileEntry(e, fileTable.data() + slot);
            slot += kArchiveFileEntrySize;
        }
        for (size_t k = 0; k < f->files.size(); ++k) {
            ArchiveFileEntry e;
            e.nameOffset = AddName(names, f->fileNames[k], codePage);
            e.attributes = 0x20;
            e.creationTime = e.accessTime = e.writeTime = o.fileTime;
            // Sets the sizes in the entry, so it must run before the encryption, which uses
            // dataSize, and before the entry is written. The key takes in the file's name and
            // folders, so moving or renaming a member changes its stored bytes.
            std::vector<uint8_t> stored = EncodeMember(f->files[k]->data, o, e);
            if (o.encrypt && !stored.empty())
                XorArchiveData(stored.data(), stored.size(), e.dataSize,
                               CreateArchiveKey(keyText + KeyName(f->fileNames[k], codePage) + folderKeys));
            // Counted from the end of the header and read before the data is appended. An empty
            // member adds no bytes and shares its offset with what follows.
            e.dataOffset = archive.size() - kArchiveHeaderSize;
            Append(archive, stored);
            EncodeArchiveFileEntry(e, fileTable.data() + slot);
            slot += kArchiveFileEntrySize;
        }
    }

    ArchiveHeader h;
    h.version = o.version;
    h.dataOffset = kArchiveHeaderSize;
    // Unlike the member offsets, this one counts from the start of the archive. The two table
    // offsets after it count within the unpacked block of tables.
    h.tablesOffset = archive.size();
    h.fileTableOffset = names.size();
    h.directoryTableOffset = names.size() + fileTable.size();
    h.codePage = o.codePage;
    // The variant sits in the upper 16 bits. The two flags are set when encryption or compression
    // is off.
    h.flags = (o.variant << 16) | (o.encrypt ? 0 : kArchiveFlagNoEncryption) |
              (o.compressTables ? 0 : kArchiveFlagTablesUncompressed);
    h.huffmanSpanKb = o.huffmanSpanKb;
    std::vector<uint8_t> tables = names;
    Append(tables, fileTable);
    Append(tables, directoryTable);
    // The size before compression, not the number of bytes stored.
    h.tablesSize = static_cast<uint32_t>(tables.size());
    std::vector<uint8_t> stored = tables;
    if (o.compressTables) {
        std::vector<uint8_t> lz = LzEncode(tables.data(), tables.size());
        stored = HuffmanEncode(lz.data(), lz.size());
    }
    // The tables use the key text alone, since the names that go into member keys are only found
    // inside them. Encryption comes after compression, as scrambled bytes would hardly shrink.
    if (o.encrypt) XorArchiveData(stored.data(), stored.size(), 0, CreateArchiveKey(keyText));
    Append(archive, stored);
    EncodeArchiveHeader(h, archive.data());
    return archive;
}

bool WriteArchiveFile(const std::string& path, const std::vector<ArchiveMemberSpec>& members,
                      const ArchiveWriteOptions& options) {
    std::vector<uint8_t> bytes = BuildArchive(members, options);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test, so the file is closed after a short write too, and an
    // error on the last flush also counts as failure.
    return std::fclose(file) == 0 && ok;
}

std::vector<ArchiveMemberSpec> CollectFolderMembers(const std::string& folder) {
    std::vector<ArchiveMemberSpec> members;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    // Sorting makes the member order independent of the order in which the file system lists the
    // files.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        ArchiveMemberSpec member;
        // The path is relative to the folder and uses forward slashes, where BuildArchive splits
        // it.
        member.path = std::filesystem::relative(file, folder).generic_string();
        std::FILE* in = std::fopen(file.string().c_str(), "rb");
        if (in == nullptr) continue;
        uint8_t buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            member.data.insert(member.data.end(), buffer, buffer + got);
        std::fclose(in);
        members.push_back(std::move(member));
    }
    return members;
}

bool PackFolderToArchive(const std::string& folder, const std::string& archivePath,
                         const ArchiveWriteOptions& options) {
    return WriteArchiveFile(archivePath, CollectFolderMembers(folder), options);
}

// Each chosen folder becomes an archive beside it, named after the folder plus the extension. With
// EachSubfolder, loose files directly in the data folder stay as they are.
bool PackGameData(const std::string& gameFolder, GameDataPacking packing, const ArchiveWriteOptions& options,
                  const std::string& dataFolderName, const std::string& extension) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(gameFolder) / dataFolderName;
    std::vector<fs::path> folders;
    if (packing == GameDataPacking::WholeFolder) {
        folders.push_back(data);
    } else {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(data, error))
            if (entry.is_directory()) folders.push_back(entry.path());
        if (error) return false;
        std::sort(folders.begin(), folders.end());
    }
    // Every archive is written before anything is removed, so a failure loses no data.
    for (const fs::path& folder : folders) {
        if (!PackFolderToArchive(folder.string(), folder.string() + extension, options)) return false;
    }
    std::error_code error;
    for (const fs::path& folder : folders) fs::remove_all(folder, error);
    return !error;
}

std::vector<uint8_t> BuildArchiveKeyFile(const std::string& keyText, int extensionIndex, uint8_t seed,
                                         const ArchiveKeyFileLayout& layout) {
    const int count = static_cast<int>(std::min<size_t>(keyText.size(), kArchiveKeyTextMax));
    // The file ends just after the last key character, or at the text's start when the key is
    // empty.
    const int end = count == 0 ? layout.textAt : ArchiveKeyCharAt(layout, count, count - 1) + 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(end, layout.textAt)));
    // Filler between the key characters, so the stride is not plain to see.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + (i * 7) % 26);
    bytes[0] = 'Z';  // never the archive magic
    // The fields and then the key characters overwrite the filler, so they must come after it.
    bytes[layout.seedAt] = seed;
    bytes[layout.countAt] = static_cast<uint8_t>(count);
    if (layout.extensionIndexAt >= 0) bytes[layout.extensionIndexAt] = static_cast<uint8_t>(extensionIndex);
    bytes[layout.checkAt] = layout.checkValue;
    for (int i = 0; i < count; ++i) bytes[ArchiveKeyCharAt(layout, count, i)] = static_cast<uint8_t>(keyText[i]);
    // Scrambling comes last, over the finished bytes, with one number drawn per byte in order. The
    // same seed gives the same numbers, so repeating the pass restores the bytes.
    RuntimeSrand(seed);
    for (size_t i = layout.scrambledFrom; i < bytes.size(); ++i) bytes[i] ^= static_cast<uint8_t>(RuntimeRand() >> 12);
    return bytes;
}
