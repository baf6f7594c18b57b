#include "platform/sound_font_records.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "decode/byte_source.h"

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

// FluidSynth copies an instrument into every preset zone that plays it, checking each zone's
// modulators against one another, and finds the instrument by a walk of the instrument list. So
// the load pays for each preset zone the zones of the instrument it reaches (more for zones of
// many modulators) and the instruments before it. Bounded so that the costliest font within
// them loads in about a second on a slow machine; TimGM6mb reaches 2,063 zones, at most 6
// modulators in one, and 210 preset zones over 210 instruments.
constexpr int64_t kMaxModulatorsInZone = 64;
constexpr int64_t kMaxReachedZoneCost = 1 << 15;
constexpr int64_t kMaxZoneLookups = 1 << 23;  // preset zones times instruments
constexpr int kInstrumentGenerator = 41;

// Where the records of one kind lie in the file.
struct RecordSpan {
    int64_t body = 0;
    int64_t bytes = 0;
};

// One kind's records read whole (within their bound, a few megabytes at most); `first` and
// `second` are the 16-bit fields at `offset` and `offset` + 2 of each record.
struct RecordFields {
    std::vector<uint16_t> first, second;
};
bool ReadFields(const ReadSoundFontBytes& read, const RecordSpan& span, int64_t size, int offset, RecordFields& out) {
    const int64_t records = span.bytes / size;
    std::vector<uint8_t> bytes(static_cast<size_t>(records * size));
    if (records > 0 && !read(span.body, bytes.data(), bytes.size())) return false;
    for (int64_t i = 0; i < records; ++i) {
        const uint8_t* p = bytes.data() + i * size + offset;
        out.first.push_back(static_cast<uint16_t>(p[0] | p[1] << 8));
        out.second.push_back(static_cast<uint16_t>(p[2] | p[3] << 8));
    }
    return true;
}

// Records [from, to) of a list of `count` indexes; empty when they run backwards or outside.
int64_t Span(const std::vector<uint16_t>& index, size_t at, size_t count) {
    if (at + 1 >= index.size()) return 0;
    const int64_t from = index[at], to = index[at + 1];
    return to < from || static_cast<size_t>(to) > count ? 0 : to - from;
}

// The costs above for the preset data in `spans` (keyed by chunk id); `why` tells a refusal.
bool LoadCostIsSound(const ReadSoundFontBytes& read, const std::map<std::string, RecordSpan>& spans, std::string& why) {
    const auto span = [&spans](const char* id) {
        auto it = spans.find(id);
        return it == spans.end() ? RecordSpan{} : it->second;
    };
    RecordFields presets, presetBags, presetGenerators, instruments, instrumentBags;
    if (!ReadFields(read, span("phdr"), 38, 22, presets) || !ReadFields(read, span("pbag"), 4, 0, presetBags) ||
        !ReadFields(read, span("pgen"), 4, 0, presetGenerators) ||
        !ReadFields(read, span("inst"), 22, 18, instruments) || !ReadFields(read, span("ibag"), 4, 0, instrumentBags))
        return true;                                             // cut short: FluidSynth refuses it itself
    const std::vector<uint16_t>& presetZoneOf = presets.second;  // the bag index of each preset
    const std::vector<uint16_t>& instrumentZoneOf = instruments.second;
    const auto modulatorsTooMany = [&why](const RecordFields& bags, const char* what) {
        for (size_t z = 0; z + 1 < bags.second.size(); ++z) {
            const int64_t count = Span(bags.second, z, 1 << 20);
            if (count <= kMaxModulatorsInZone) continue;
            why = std::to_string(count) + " " + what + " modulators in one zone, more than the " +
                  std::to_string(kMaxModulatorsInZone) + " a sound font may hold";
            return true;
        }
        return false;
    };
    if (modulatorsTooMany(presetBags, "preset") || modulatorsTooMany(instrumentBags, "instrument")) return false;
    // What one copy of each instrument costs: its zones, those of many modulators more.
    std::vector<int64_t> copyCost(instrumentZoneOf.empty() ? 0 : instrumentZoneOf.size() - 1, 0);
    for (size_t i = 0; i < copyCost.size(); ++i) {
        const int64_t zones = Span(instrumentZoneOf, i, instrumentBags.first.size());
        for (int64_t z = instrumentZoneOf[i]; z < instrumentZoneOf[i] + zones; ++z) {
            const int64_t modulators = Span(instrumentBags.second, static_cast<size_t>(z), 1 << 20);
            copyCost[i] += 1 + modulators * modulators / 64;
        }
    }
    int64_t presetZones = 0, reached = 0;
    for (size_t p = 0; p + 1 < presetZoneOf.size(); ++p) {
        const int64_t zones = Span(presetZoneOf, p, presetBags.first.size());
        presetZones += zones;
        for (int64_t z = presetZoneOf[p]; z < presetZoneOf[p] + zones; ++z) {
            const int64_t generators = Span(presetBags.first, static_cast<size_t>(z), presetGenerators.first.size());
            for (int64_t g = presetBags.first[z]; g < presetBags.first[z] + generators; ++g) {
                const uint16_t instrument = presetGenerators.second[g];
                if (presetGenerators.first[g] != kInstrumentGenerator || instrument >= copyCost.size()) continue;
                reached += copyCost[instrument];
                break;
            }
        }
    }
    const int64_t lookups = presetZones * static_cast<int64_t>(copyCost.size());
    if (reached > kMaxReachedZoneCost) {
        why = "its presets reach " + std::to_string(reached) + " instrument zones, more than the " +
              std::to_string(kMaxReachedZoneCost) + " a sound font may";
        return false;
    }
    if (lookups > kMaxZoneLookups) {
        why = std::to_string(presetZones) + " preset zones over " + std::to_string(copyCost.size()) +
              " instruments, more than a sound font may hold";
        return false;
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
        std::map<std::string, RecordSpan> spans;
        return WalkChunks(read, body + 4, body + bytes, why,
                          [&](const char* record, int64_t recordBody, int64_t recordBytes) {
                              spans[std::string(record, 4)] = {recordBody, recordBytes};
                              return CheckRecords(record, recordBytes, why);
                          }) &&
               LoadCostIsSound(read, spans, why);
    });
}

bool SoundFontFileIsSound(int fd, int64_t size, std::string& why) {
    ByteSource bytes(fd, size);
    const auto read = [&bytes](int64_t offset, void* out, size_t count) { return bytes.ReadAt(offset, out, count); };
    return SoundFontRecordsAreSound(read, size, why);
}
