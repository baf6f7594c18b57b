#include "platform/sound_font_records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

struct RecordKind {
    const char* id;
    int64_t bytes;    // of one record
    int64_t maximum;  // records, the terminal one not counted
    const char* what;
};

// Bounds far above real General MIDI fonts (TimGM6mb: 136 presets, 210 instruments, 2,063
// instrument zones, 39,229 instrument generators, 520 samples; FluidR3 about 190 presets and
// 1,200 samples). FluidSynth's load time grows with the square of the presets (40,000 took 10 s);
// a font at these bounds loads in well under a second.
constexpr RecordKind kRecordKinds[] = {
    {"phdr", 38, 4096, "presets"},
    {"pbag", 4, 1 << 16, "preset zones"},
    {"pmod", 10, 1 << 16, "preset modulators"},
    {"pgen", 4, 1 << 18, "preset generators"},
    {"inst", 22, 8192, "instruments"},
    {"ibag", 4, 1 << 17, "instrument zones"},
    {"imod", 10, 1 << 17, "instrument modulators"},
    {"igen", 4, 1 << 19, "instrument generators"},
    {"shdr", 46, 1 << 15, "samples"},
};
// Chunks in one list: a font has three lists at the top and nine chunks of preset data.
constexpr int kMaxChunks = 64;

uint32_t Little32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool CheckRecords(const char* id, int64_t bytes, std::string& why) {
    for (const RecordKind& kind : kRecordKinds) {
        if (std::memcmp(id, kind.id, 4) != 0) continue;
        const int64_t records = bytes / kind.bytes - 1;
        if (records <= kind.maximum) return true;
        why = std::to_string(records) + " " + kind.what + ", more than the " + std::to_string(kind.maximum) +
              " a sound font may hold";
        return false;
    }
    return true;
}

// The chunks of a list from `at` to `end`; `inside` is called with each chunk's id, body and size.
bool WalkChunks(const ReadSoundFontBytes& read, int64_t at, int64_t end, std::string& why,
                const std::function<bool(const char* id, int64_t body, int64_t size)>& inside) {
    for (int n = 0; at + 8 <= end; ++n) {
        if (n == kMaxChunks) {
            why = "more than " + std::to_string(kMaxChunks) + " chunks in one list";
            return false;
        }
        uint8_t head[8];
        if (!read(at, head, 8)) break;
        const int64_t size = Little32(head + 4);
        if (!inside(reinterpret_cast<const char*>(head), at + 8, std::min(size, end - at - 8))) return false;
        at += 8 + size + (size & 1);
    }
    return true;
}

}  // namespace

bool SoundFontRecordsAreSound(const ReadSoundFontBytes& read, int64_t size, std::string& why) {
    uint8_t head[12];
    if (size < 12 || !read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
        why = "not a sound font FluidSynth reads";
        return false;
    }
    const int64_t end = std::min<int64_t>(size, 8 + int64_t{Little32(head + 4)});
    return WalkChunks(read, 12, end, why, [&](const char* id, int64_t body, int64_t bytes) {
        char type[4];
        if (std::memcmp(id, "LIST", 4) != 0 || bytes < 4 || !read(body, type, 4) || std::memcmp(type, "pdta", 4) != 0)
            return true;
        return WalkChunks(read, body + 4, body + bytes, why, [&](const char* record, int64_t, int64_t recordBytes) {
            return CheckRecords(record, recordBytes, why);
        });
    });
}

bool SoundFontFileIsSound(int fd, int64_t size, std::string& why) {
    const auto read = [fd](int64_t offset, void* out, size_t count) {
        for (size_t done = 0; done < count;) {
            const ssize_t got = ::pread(fd, static_cast<char*>(out) + done, count - done, offset + done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    };
    return SoundFontRecordsAreSound(read, size, why);
}
