#pragma once
// One open archive: its header, decoded tables and source bytes, with bounds-checked access to
// the tables. Shared by the archive table (archive_reader.cpp) and the member streams.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/archive_format.h"

struct OpenArchive {
    int referenceCount = 0;
    std::string upperPath;
    ArchiveHeader header;
    std::string keyText;  // the archive key text in use (the default pad when none was set)
    ArchiveKey key{};
    std::vector<uint8_t> tables;
    uint32_t codePage = 932;
    bool noEncryption = false;
    uint64_t size = 0;  // bytes of the whole archive

    // Source: a file read as needed, or a memory image.
    std::FILE* file = nullptr;
    uint64_t filePosition = 0;
    std::vector<uint8_t> ownedImage;
    uint8_t* image = nullptr;
    bool readOnly = false;          // image data stay encrypted and are decrypted when read
    bool decryptedInPlace = false;  // members of the image were decrypted once at load

    OpenArchive() = default;
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    ~OpenArchive();

    // Bytes of the archive at `offset`; false when out of range or unreadable.
    bool ReadBytes(uint64_t offset, uint8_t* out, size_t count);

    bool FileEntryAt(uint64_t offset, ArchiveFileEntry& out) const;
    bool DirectoryAt(uint64_t offset, ArchiveDirectoryEntry& out) const;
    // The stored search name (padded) of a name entry; nullptr when out of range.
    const uint8_t* SearchNameAt(uint64_t nameOffset, size_t* paddedBytes) const;
    const uint8_t* WrittenNameAt(uint64_t nameOffset, size_t* paddedBytes) const;
    // The entries of a folder, or false when its list does not fit in the table.
    bool FolderEntries(const ArchiveDirectoryEntry& folder, std::vector<ArchiveFileEntry>& out) const;
    // Looks `name` (search form) up among the entries of a folder.
    std::optional<ArchiveFileEntry> FindInFolder(const ArchiveDirectoryEntry& folder, const ArchiveSearchName& name,
                                                 bool wantFolder) const;
    // Search name up to its first zero unit, as the member keys use it.
    std::string KeyNameOf(const ArchiveFileEntry& entry) const;
    // Bytes the member occupies in the data area; false when its sizes do not fit the archive.
    bool StoredRange(const ArchiveFileEntry& entry, uint64_t* offset, uint64_t* storedSize) const;
};

// Reads and checks the header and decodes the tables block. `source` must already have its
// file or image set; false for anything that is not a readable version 8 archive.
bool LoadArchiveTables(OpenArchive& archive, const std::string& keyText, bool forceCodePage932);

// The decoded bytes of a coded member from its (decrypted) stored bytes; false when damaged.
bool DecodeArchiveMember(const OpenArchive& archive, const ArchiveFileEntry& entry, const std::vector<uint8_t>& stored,
                         std::vector<uint8_t>& out);

// A member found by path, with the key names of its folders, innermost first.
struct FoundArchiveMember {
    ArchiveFileEntry entry;
    std::vector<std::string> folderKeyNames;
};
// A UTF-8 name in the archive's code page (empty when it cannot be converted).
std::string ToArchiveCodePage(const std::string& utf8, uint32_t codePage);
// Looks a member path (UTF-8; "\" or "/" separated) up from the root.
bool FindArchiveMember(const OpenArchive& archive, const std::string& memberPath, bool wantFolder,
                       FoundArchiveMember& out);
// The key text of a member: archive key text, its own name, then its folders innermost first.
std::string MemberKeyText(const OpenArchive& archive, const FoundArchiveMember& member);
// Decrypts every member of a memory image in place with its own key.
void DecryptImageMembers(OpenArchive& archive);
