/*
 * Tells from a file's header what kind of archive it is, recovers the key text from a scrambled
 * key file and sets the memory limits for keeping archives resident. FindAndReadKeyFile tries the
 * candidate names with ProbeArchiveFile, takes the first that exists without the archive magic and
 * passes its bytes to ParseArchiveKeyFile. Each parse that gets past the length test reseeds the
 * runtime generator, which disturbs any other sequence of draws in progress.
 */
#include "data/archive_probe.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "data/archive_format.h"
#include "data/data_file_reader.h"

const ArchiveKeyFileLayout kArchiveKeyFile = {2, 4, 4, 5, 6, 0x5A, 8, true};
const ArchiveKeyFileLayout kOldArchiveKeyFile = {1, 2, 2, -1, 3, 0xC3, 4, false};
// A key file stores its extension as a position in this list, so reordering it changes what
// existing key files mean.
const std::vector<std::string> kArchiveKeyFileExtensions = {".zant",   ".data",    ".pak", ".bin",
                                                            ".assets", ".content", ".res", ".resource"};
const std::vector<std::string> kArchiveKeyFileBaseNames = {"Game", "List", "Data2", "GameFile", "BasicData2"};

namespace {

bool ReadDiskFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    std::FILE* file = OpenRegularFileStream(path);
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(std::min(static_cast<size_t>(size), limit));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

// Key files are small; anything larger is not one of ours.
constexpr size_t kKeyFileLimit = 1 << 20;

}  // namespace

int ProbeArchiveFile(const std::string& path) {
    const std::string real = ResolveGamePath(path);
    std::FILE* file = OpenRegularFileStream(real);
    if (file == nullptr) {
        const size_t separator = path.find_last_of("/\\");
        const size_t dot = path.find_last_of('.');
        // A dot counts only after the last separator: "Data/Map.zant" is tested as the folder
        // "Data/Map", while "v1.2/Map" is tested unchanged.
        const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
        return IsGameFolder(hasExtension ? path.substr(0, dot) : path) ? kProbeFolderOnly : kProbeNeitherExists;
    }
    uint8_t head[kArchiveHeaderSize] = {};
    (void)std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const ArchiveHeader header = DecodeArchiveHeader(head);
    if (header.magic != kArchiveMagic) return kProbeNotArchive;
    if (header.version != kArchiveVersion) return kProbeOldVersion;
    // Only the upper 16 bits choose the variant: flags 0x012C0001 give 300.
    switch (header.flags >> 16) {
        case 0: return kProbeVariant0;
        case 300: return kProbeVariant300;
        case 314: return kProbeVariant314;
        case 1000: return kProbeVariant1000;
        default: return kProbeUnknownVariant;
    }
}

uint32_t ArchiveVariantForProbeCode(int probeCode) {
    switch (probeCode) {
        case kProbeVariant300: return 300;
        case kProbeVariant314: return 314;
        case kProbeVariant1000: return 1000;
        default: return 0;
    }
}

// With kArchiveKeyFile and a count of 10 the stride is 1 + 10 % 3 = 2, so character 3 stands at 8
// + 3 * 2 = 14.
int ArchiveKeyCharAt(const ArchiveKeyFileLayout& layout, int count, int i) {
    return layout.textAt + i * (layout.strided ? 1 + count % 3 : 1);
}

bool ParseArchiveKeyFile(const std::vector<uint8_t>& bytes, const ArchiveKeyFileLayout& layout, std::string& keyText,
                         int& extensionIndex, int& count) {
    // Stays -1 for a file that is too short, so that FindAndReadKeyFile can tell it from a real
    // count of 0.
    count = -1;
    // Both layouts keep the seed, count, extension index and check byte below textAt, so this one
    // test covers those reads.
    if (static_cast<int>(bytes.size()) < layout.textAt) return false;
    std::vector<uint8_t> plain = bytes;
    // The seed byte lies before scrambledFrom and is still plain here. Each later byte takes one
    // draw, in file order.
    RuntimeSrand(plain[layout.seedAt]);
    for (size_t i = layout.scrambledFrom; i < plain.size(); ++i) plain[i] ^= static_cast<uint8_t>(RuntimeRand() >> 12);
    count = plain[layout.countAt];
    if (plain[layout.checkAt] != layout.checkValue || count > kArchiveKeyTextMax) return false;
    // Positions grow with i, so testing the last character covers them all: a count of 10 at
    // stride 2 needs 8 + 9 * 2 + 1 = 27 bytes.
    if (count > 0 && ArchiveKeyCharAt(layout, count, count - 1) >= static_cast<int>(plain.size())) return false;
    extensionIndex = layout.extensionIndexAt >= 0 ? plain[layout.extensionIndexAt] : -1;
    keyText.clear();
    for (int i = 0; i < count; ++i) keyText.push_back(static_cast<char>(plain[ArchiveKeyCharAt(layout, count, i)]));
    return true;
}

std::string ReadOldKeyFile() {
    std::vector<uint8_t> bytes;
    if (!ReadDiskFile(ResolveGamePath(g_ExeFolder + g_DataFolderName + "GameFile.data"), bytes, kKeyFileLimit))
        return {};
    std::string keyText;
    int extensionIndex = -1, count = 0;
    return ParseArchiveKeyFile(bytes, kOldArchiveKeyFile, keyText, extensionIndex, count) ? keyText : std::string();
}

std::string FindAndReadKeyFile(int mode, std::string& extension) {
    const std::string folder = mode == 0 ? g_ExeFolder + g_DataFolderName : g_ExeFolder;
    for (const std::string& base : kArchiveKeyFileBaseNames) {
        for (const std::string& candidateExtension : kArchiveKeyFileExtensions) {
            const std::string path = ResolveGamePath(folder + base + candidateExtension);
            // The first file that passes ends the search, even when it then cannot be read or
            // parsed.
            if (ProbeArchiveFile(path) != kProbeNotArchive) continue;
            std::vector<uint8_t> bytes;
            if (!ReadDiskFile(path, bytes, kKeyFileLimit)) return {};
            std::string keyText;
            int extensionIndex = -1, count = 0;
            const bool parsed = ParseArchiveKeyFile(bytes, kArchiveKeyFile, keyText, extensionIndex, count);
            if (mode == 0 && count == 0) {
                // The count is read before the check: a zero count hands over to the older form.
                return ReadOldKeyFile();
            }
            if (!parsed) return {};
            if (extensionIndex >= 0 && extensionIndex < static_cast<int>(kArchiveKeyFileExtensions.size()))
                extension = kArchiveKeyFileExtensions[extensionIndex];
            return keyText;
        }
    }
    return {};
}

// 4 GiB available give 2,576,980,377 bytes; 6 GiB would give more than the cap and are cut to it.
int64_t ArchivePreloadBudget(int64_t availablePhysicalMemory) {
    const int64_t budget = static_cast<int64_t>(0.6 * static_cast<double>(availablePhysicalMemory));
    return std::clamp<int64_t>(budget, 0, 3145728000LL);
}

bool ShouldPreloadArchive(int64_t budget, int64_t size) { return budget > size && size < 134217728 && size != 0; }
