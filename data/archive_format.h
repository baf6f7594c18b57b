#pragma once
// The ".zant" archive file format: header, tables, key derivation, cipher and the two codecs.
// Reader and writer both go through the record codecs here, so the layout is described once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kArchiveNone = ~0ull;  // a 64-bit field meaning "none"
constexpr size_t kArchiveHeaderSize = 64;
constexpr size_t kArchiveFileEntrySize = 72;
constexpr size_t kArchiveDirectoryEntrySize = 32;
constexpr uint16_t kArchiveMagic = 0x5844;  // "DX"
constexpr uint16_t kArchiveVersion = 8;
constexpr uint32_t kArchiveFlagNoEncryption = 1;
constexpr uint32_t kArchiveFlagTablesUncompressed = 2;
constexpr uint64_t kArchiveAttributeFolder = 16;
constexpr uint8_t kArchiveHuffmanWhole = 255;
// Used whenever a key text is missing or shorter than 4 bytes.
inline constexpr char kArchiveDefaultKeyPad[] = "QPMWKTRV";

struct ArchiveHeader {
    uint16_t magic = kArchiveMagic;
    uint16_t version = kArchiveVersion;
    uint32_t tablesSize = 0;            // size of the decoded tables block
    uint64_t dataOffset = 0;            // file data area, from the archive start
    uint64_t tablesOffset = 0;          // stored tables block, from the archive start
    uint64_t fileTableOffset = 0;       // within the decoded block
    uint64_t directoryTableOffset = 0;  // within the decoded block
    uint32_t codePage = 65001;
    uint32_t flags = 0;  // bit 0 no encryption, bit 1 tables uncompressed, 16-31 variant
    uint8_t huffmanSpanKb = kArchiveHuffmanWhole;
};

struct ArchiveFileEntry {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    uint64_t dataOffset = 0;  // file: from the data area; folder: its directory entry
    uint64_t dataSize = 0;
    uint64_t lzSize = kArchiveNone;
    uint64_t huffmanSize = kArchiveNone;
    bool IsFolder() const { return (attributes & kArchiveAttributeFolder) != 0; }
};

struct ArchiveDirectoryEntry {
    uint64_t fileEntryOffset = 0;
    uint64_t parentOffset = kArchiveNone;
    uint64_t entryCount = 0;
    uint64_t firstEntryOffset = 0;
};

using ArchiveKey = std::array<uint8_t, 7>;

void EncodeArchiveHeader(const ArchiveHeader& header, uint8_t* out64);
ArchiveHeader DecodeArchiveHeader(const uint8_t* bytes64);
void EncodeArchiveFileEntry(const ArchiveFileEntry& entry, uint8_t* out72);
ArchiveFileEntry DecodeArchiveFileEntry(const uint8_t* bytes72);
void EncodeArchiveDirectoryEntry(const ArchiveDirectoryEntry& entry, uint8_t* out32);
ArchiveDirectoryEntry DecodeArchiveDirectoryEntry(const uint8_t* bytes32);

// Unknown code pages are read as 932.
uint32_t NormalizeArchiveCodePage(uint32_t codePage);
// Bytes per character unit of a name code page: 1, 2 (UTF-16) or 4.
int ArchiveCodeUnitWidth(uint32_t codePage);

// The search form of a name already in the archive's code page: "a" to "z" upper-cased,
// padded with 1 to 4 zero bytes to a multiple of 4 (more for wider units).
struct ArchiveSearchName {
    std::string bytes;   // padded
    uint16_t sum = 0;    // 16-bit sum of the unpadded bytes
    uint16_t units = 0;  // padded length / 4
};
ArchiveSearchName MakeArchiveSearchName(const std::string& name, uint32_t codePage);
// A name in the archive's code page padded like its search form (same unit count).
std::string PadArchiveName(const std::string& name, size_t padTo);
// Length in bytes of a stored name, up to its first zero character unit.
size_t ArchiveNameLength(const uint8_t* name, size_t maxBytes, uint32_t codePage);

uint32_t Crc32(const uint8_t* bytes, size_t size);
// Key from a key text; length 0 means the text's whole length.
ArchiveKey CreateArchiveKey(const std::string& text, size_t length = 0);
// XORs `count` bytes with the key starting at key index `position` (encrypts and decrypts).
void XorArchiveData(uint8_t* bytes, size_t count, uint64_t position, const ArchiveKey& key);

// The Huffman code tree over 256 byte weights: nodes 0-255 are the byte values, 256-510 are
// made in order by joining the two lightest parentless nodes (lowest number among equals).
struct ArchiveHuffmanTree {
    std::array<uint64_t, 511> weight{};
    std::array<int16_t, 511> parent{};
    std::array<std::array<int16_t, 2>, 511> child{};
};
void BuildArchiveHuffmanTree(const std::array<uint16_t, 256>& weights, ArchiveHuffmanTree& tree);

// Decoders. Both check every read and write against the given sizes and return the decoded
// size, or -1 for a damaged stream. With no destination they only return the declared size.
int64_t LzDecode(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize);
int64_t HuffmanDecode(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize);
// Largest output an LZ stream of `codedSize` bytes can produce: bounds allocations made
// from declared sizes.
uint64_t LzMaxDecodedSize(uint64_t codedSize);
