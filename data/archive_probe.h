#pragma once
// Before the file layer gets its archive settings: classifying archive files, reading the key
// file, choosing the key text, and the budget for keeping archives resident.
#include <cstdint>
#include <string>
#include <vector>

// Probe codes of ProbeArchiveFile.
constexpr int kProbeNeitherExists = -1;
constexpr int kProbeNotArchive = -2;
constexpr int kProbeUnknownVariant = -3;
constexpr int kProbeFolderOnly = 0;
constexpr int kProbeOldVersion = 9;
constexpr int kProbeVariant0 = 10;
constexpr int kProbeVariant300 = 11;
constexpr int kProbeVariant314 = 12;
constexpr int kProbeVariant1000 = 1000;

// Classifies the file at `path` (UTF-8) by its header. A file shorter than 64 bytes counts its
// missing bytes as zeros.
int ProbeArchiveFile(const std::string& path);
// The variant code (header flags bits 16-31) the writer stores for a probe code.
uint32_t ArchiveVariantForProbeCode(int probeCode);

// The key file: a few bytes kept plain, then bytes scrambled with the runtime generator seeded
// from the header's seed byte. Unscrambled it holds a count byte, an extension index and a
// check byte, then the key text spread at a stride of 1 + count % 3.
struct ArchiveKeyFileLayout {
    int seedAt;
    int scrambledFrom;
    int countAt;
    int extensionIndexAt;  // -1: the form has none
    int checkAt;
    uint8_t checkValue;
    int textAt;
    bool strided;
};
extern const ArchiveKeyFileLayout kArchiveKeyFile;     // the key files of the 40 candidate names
extern const ArchiveKeyFileLayout kOldArchiveKeyFile;  // "GameFile.data"
constexpr int kArchiveKeyTextMax = 127;
// The extensions a key file chooses from, in order (also the candidates' extensions).
extern const std::vector<std::string> kArchiveKeyFileExtensions;
extern const std::vector<std::string> kArchiveKeyFileBaseNames;
// Where key character i stands.
int ArchiveKeyCharAt(const ArchiveKeyFileLayout& layout, int count, int i);

// Reads the key text out of the bytes of a key file (unscrambling a copy). False when the file
// is too short or its check byte is wrong. `count` receives the count byte.
bool ParseArchiveKeyFile(const std::vector<uint8_t>& bytes, const ArchiveKeyFileLayout& layout, std::string& keyText,
                         int& extensionIndex, int& count);

// mode -1 searches ExeFolder, mode 0 ExeFolder + DataFolderName. On success `extension`
// receives the extension the key file chooses (with its dot); the result is the key text, or
// empty when no usable key file was found.
std::string FindAndReadKeyFile(int mode, std::string& extension);
std::string ReadOldKeyFile();

// Bytes that may be kept resident: 60 % of the available physical memory, at most 3,145,728,000.
int64_t ArchivePreloadBudget(int64_t availablePhysicalMemory);
// Whether an archive of `size` bytes is kept resident within `budget`.
bool ShouldPreloadArchive(int64_t budget, int64_t size);
