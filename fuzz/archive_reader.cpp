// Feeds arbitrary bytes to the archive reader as a memory archive, read-only (decrypted as
// read) and decrypted in place, then opens, reads, seeks and lists what it can find.
#include "data/archive_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/archive_format.h"

namespace {

// Folders may loop back on themselves, so the walk has a budget of folders and members.
void ReadEverything(const std::string& folder, int& budget) {
    if (--budget < 0) return;
    ArchiveFindData data;
    int find = FindFirstArchiveEntry(folder + "*", data);
    if (find < 0) return;
    std::vector<std::string> names;
    do {
        if (data.name != "." && data.name != "..") names.push_back(data.name + (data.folder ? "/" : ""));
    } while (FindNextArchiveEntry(find, data) == 0 && names.size() < 64);
    FindCloseArchive(find);
    for (const std::string& name : names) {
        if (name.back() == '/') {
            ReadEverything(folder + name, budget);
            continue;
        }
        if (--budget < 0) return;
        const int handle = OpenArchiveMember(folder + name);
        if (handle == 0) continue;
        uint8_t buffer[4096];
        while (ReadArchiveMember(buffer, 1, sizeof buffer, handle) > 0) {}
        SeekArchiveMember(handle, -7, 2);
        ReadArchiveMember(buffer, 3, 5, handle);
        CloseArchiveMember(handle);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // The codecs on their own, as they also meet bytes straight from a file.
    std::vector<uint8_t> out(1 << 16);
    LzDecode(bytes, size, out.data(), out.size());
    HuffmanDecode(bytes, size, out.data(), out.size());

    for (bool readOnly : {true, false}) {
        std::vector<uint8_t> image(bytes, bytes + size);
        if (OpenArchiveFromMemory(image.data(), image.size(), false, readOnly, nullptr, "/fuzz/Data.zant") >= 0) {
            int budget = 200;
            ReadEverything("/fuzz/Data/", budget);
            std::vector<uint8_t> whole;
            ReadArchiveMemberWhole("/fuzz/Data/BasicData/Game.dat", whole);
        }
        CloseAllArchives();
    }
    return 0;
}
