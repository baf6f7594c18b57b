#pragma once
// Writes ".zant" archives and archive key files, for tests, benchmarks and the demo.
#include <cstdint>
#include <string>
#include <vector>

#include "data/archive_format.h"
#include "data/archive_probe.h"

struct ArchiveMemberSpec {
    std::string path;  // UTF-8, folders separated by "/"
    std::vector<uint8_t> data;
};

enum class ArchiveCoding { Auto, Plain, Lz, Huffman, LzHuffman };

struct ArchiveWriteOptions {
    std::string keyText = kArchiveDefaultKeyPad;  // as the reader will be given it (cut to 63 bytes)
    uint32_t variant = 0;                         // header flags bits 16-31
    bool encrypt = true;
    bool compressTables = true;
    uint8_t huffmanSpanKb = kArchiveHuffmanWhole;
    uint32_t codePage = 65001;  // names are converted from UTF-8 to it
    ArchiveCoding coding = ArchiveCoding::Auto;
    uint16_t version = kArchiveVersion;
    uint64_t fileTime = 0x01D0000000000000ull;  // creation and write times of every entry
};

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t size);
std::vector<uint8_t> HuffmanEncode(const uint8_t* data, size_t size);

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMemberSpec>& members, const ArchiveWriteOptions& options);
bool WriteArchiveFile(const std::string& path, const std::vector<ArchiveMemberSpec>& members,
                      const ArchiveWriteOptions& options);
// Every file below `folder`, as members named by their path relative to it.
std::vector<ArchiveMemberSpec> CollectFolderMembers(const std::string& folder);
// Packs a folder into one archive (for "Data/" the archive "Data.zant" beside it).
bool PackFolderToArchive(const std::string& folder, const std::string& archivePath, const ArchiveWriteOptions& options);

// How a game's data folder is packed: into one archive beside it ("Data.zant"), or each of its
// sub-folders into an archive inside it ("Data/BasicData.zant" ...), files directly in the
// data folder staying plain.
enum class GameDataPacking { WholeFolder, EachSubfolder };
// Packs the data folder of the game at `gameFolder` into archives named with `extension` and
// removes what was packed. False when an archive cannot be written (nothing is removed then).
bool PackGameData(const std::string& gameFolder, GameDataPacking packing, const ArchiveWriteOptions& options,
                  const std::string& dataFolderName = "Data", const std::string& extension = ".zant");

// A key file that gives `keyText` and the extension at `extensionIndex`; `seed` scrambles it.
std::vector<uint8_t> BuildArchiveKeyFile(const std::string& keyText, int extensionIndex, uint8_t seed,
                                         const ArchiveKeyFileLayout& layout = kArchiveKeyFile);
