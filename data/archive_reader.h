#pragma once
// Serves files from ".zant" archives as if they were files on disk. A path such as
// "/game/Data/BasicData/Game.dat" is found in "/game/Data.zant" (member "BasicData/Game.dat"),
// the first folder prefix of the path that has an archive beside it.
#include <cstdint>
#include <string>
#include <vector>

// Settings, read by archives opened afterwards.
void SetArchiveExtension(const std::string& extension);  // without the dot; 1 to 63 characters
void SetArchiveKeyText(const char* keyText);             // nullptr restores the default
void SetArchivePriority(int priority);                   // 0 archives first, 1 plain files first
// Sets the three settings and installs the reader into the file layer.
void ConfigureArchiveReader(const std::string& extension, const std::string& keyText, int priority);

// Keeps an archive resident in memory: 0 on success, -1 on failure.
int PreloadArchive(const std::string& path, int asynchronous = 0);
// Lowers the archive's reference count, then closes every unreferenced archive. Always 0.
int ReleaseArchive(const std::string& path);
// Opens an archive held by the caller. Without `copy` the image is used in place (decrypted,
// and encrypted again when the archive closes). Names are taken as code page 932.
// The archive slot, or -1.
int OpenArchiveFromMemory(uint8_t* image, size_t size, bool copy, bool readOnly, const char* keyText,
                          const std::string& name);
// The memory image of an open archive slot (nullptr when read from disk).
const uint8_t* GetArchiveImage(int archiveSlot, size_t* size);
// Where a member's stored bytes lie in the archive image; false when not found.
bool GetArchiveMemberLocation(int archiveSlot, const std::string& memberPath, uint64_t* offset, uint64_t* size);
// Closes every archive (the end of the program).
void CloseAllArchives();

// Member streams. A handle has its top four bits set; 0 means failure.
int OpenArchiveMember(const std::string& path, int asynchronous = 0);
void CloseArchiveMember(int handle);
int64_t TellArchiveMember(int handle);
int SeekArchiveMember(int handle, int64_t offset, int origin);  // origin 0 start, 1 current, 2 end
// Whole elements read, -1 for a bad handle.
int64_t ReadArchiveMember(void* buffer, size_t elementSize, size_t elementCount, int handle);
int ArchiveMemberAtEnd(int handle);     // -1 once a read was tried at the end, else 0
int ArchiveMemberIdle(int handle);      // 1 when no read is pending
int IsArchiveMemberHandle(int handle);  // 1 member, -1 bad handle
int CountOpenArchiveMembers();

// For the file layer: 1 and the bytes when an archive holds `path`, 0 when none does,
// -1 when the member exists but cannot be read.
int ReadArchiveMemberWhole(const std::string& path, std::vector<uint8_t>& out);
bool ArchiveHoldsMember(const std::string& path);

// Folder enumeration inside archives.
struct ArchiveFindData {
    std::string name;  // as written, UTF-8
    bool folder = false;
    uint64_t size = 0;
    uint64_t creationTime = 0;  // file times as stored (100 ns since 1601)
    uint64_t writeTime = 0;
};
// -1 when no archive holds the pattern's folder or nothing matches.
int FindFirstArchiveEntry(const std::string& pattern, ArchiveFindData& data);
int FindNextArchiveEntry(int findHandle, ArchiveFindData& data);  // 0, or -1 at the end
void FindCloseArchive(int findHandle);
