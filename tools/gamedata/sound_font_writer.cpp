/*
 * Builds a whole SoundFont 2 file in memory, from the inside out. Put and Name append record
 * fields to byte vectors, Chunk wraps a finished vector in its id and size, and List sets a type
 * in front of finished chunks. SoundFontBytes joins the information, the sample data and the
 * preset tables as three LIST chunks inside one RIFF chunk. Each body is complete before its size
 * is written, so nothing is patched afterwards.
 */
#include "tools/gamedata/sound_font_writer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Little-endian, `bytes` of 1 to 4.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Cuts a longer name at `length` and fills a shorter one with zeros, since the records that hold
// names have a fixed size.
void Name(std::vector<uint8_t>& out, const std::string& name, size_t length) {
    for (size_t i = 0; i < length; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

// The size field leaves out the pad byte, as RIFF asks: a body of 5 bytes is written as size 5 and
// then takes 6 bytes. `id` must have four characters.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    Put(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
}

std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> body(4 + chunks.size());
    std::memcpy(body.data(), type, 4);
    if (!chunks.empty()) std::memcpy(body.data() + 4, chunks.data(), chunks.size());
    return body;
}

std::vector<uint8_t> Info() {
    // Both texts sit in zeroed buffers of even length longer than themselves, which gives them
    // their end zero and spares the pad byte.
    std::vector<uint8_t> chunks, version, engine(8, 0), name(6, 0);
    Put(version, 2, 2);
    Put(version, 1, 2);
    std::memcpy(engine.data(), "EMU8000", 7);
    std::memcpy(name.data(), "Tone", 4);
    Chunk(chunks, "ifil", version);
    Chunk(chunks, "isng", engine);
    Chunk(chunks, "INAM", name);
    return List("INFO", chunks);
}

// The tone, then the 46 zero frames the format asks after each sample.
std::vector<uint8_t> SampleData(int frames) {
    std::vector<uint8_t> data;
    for (int i = 0; i < frames + 46; ++i) {
        const double value = i < frames ? std::sin(i * 2 * M_PI * 440 / 22050) * 12000 : 0;
        // The value passes through int16_t first because converting a negative double straight to
        // an unsigned type is undefined; the second cast keeps the two's complement bits.
        Put(data, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    std::vector<uint8_t> chunks;
    Chunk(chunks, "smpl", data);
    return List("sdta", chunks);
}

// The zones of `owners` presets or instruments of `zones` zones each: bag records (generator and
// modulator indexes), generators and modulators. Zone z of owner o gives `generator` the amount
// `target(o, z)`; the first zone of the first owner also holds `modulatorCount` modulators, each
// another pair of source controller and destination.
struct ZoneRecords {
    std::vector<uint8_t> bags, generators, modulators;
};
// A bag holds the counters as they stand before its own records are added, so a zone's records run
// up to the indexes in the next bag. One owner with two zones and 3 modulators gives the bags
// (0,0), (1,3) and the terminal (2,3).
ZoneRecords Zones(int owners, int zones, int generator, int modulatorCount, int (*target)(int, int, int), int targets) {
    ZoneRecords out;
    int generators = 0, modulators = 0;
    for (int o = 0; o < owners; ++o) {
        for (int z = 0; z < zones; ++z) {
            Put(out.bags, generators, 2);
            Put(out.bags, modulators, 2);
            for (int m = 0; o == 0 && z == 0 && m < modulatorCount; ++m, ++modulators) {
                // Controller and destination together stay distinct for the first 7200 modulators:
                // number 125 pairs controller 5 with destination 1.
                Put(out.modulators, 0x80 | (m % 120), 2);  // a MIDI controller
                Put(out.modulators, (m / 120) % 60, 2);    // a generator
                Put(out.modulators, 1 + m % 1000, 2);
                Put(out.modulators, 0, 2);
                Put(out.modulators, 0, 2);
            }
            Put(out.generators, generator, 2);
            Put(out.generators, target(o, z, targets), 2);
            ++generators;
        }
    }
    Put(out.bags, generators, 2);  // the terminal records
    Put(out.bags, modulators, 2);
    Put(out.generators, 0, 4);
    Put(out.modulators, 0, 4);
    Put(out.modulators, 0, 4);
    Put(out.modulators, 0, 2);
    return out;
}

std::vector<uint8_t> PresetData(const SoundFontDescription& font) {
    std::vector<uint8_t> phdr, inst, shdr;
    // The pass beyond the last preset writes the terminal record, whose bag index equals that of
    // the terminal bag from Zones.
    for (int i = 0; i <= font.presets; ++i) {
        Name(phdr, i < font.presets ? "Preset " + std::to_string(i) : "EOP", 20);
        // Program, then bank: preset 130 becomes program 2 of bank 1.
        Put(phdr, i % 128, 2);
        Put(phdr, i / 128, 2);
        Put(phdr, i * font.presetZones, 2);                       // bag index
        for (int field = 0; field < 3; ++field) Put(phdr, 0, 4);  // library, genre, morphology
    }
    // Zone z of owner o takes instrument or sample (o x zones + z) modulo their count.
    const auto spread = [](int o, int z, int targets) { return (o * 16 + z) % targets; };
    // The lambda captures nothing, so it converts to the plain function pointer Zones takes. It
    // divides by the target count, which must therefore be above zero.
    const ZoneRecords presets =
        Zones(font.presets, font.presetZones, 41, font.presetModulators, spread, font.instruments);
    for (int i = 0; i <= font.instruments; ++i) {
        Name(inst, i < font.instruments ? "Tone " + std::to_string(i) : "EOI", 20);
        Put(inst, i * font.instrumentZones, 2);
    }
    const ZoneRecords instruments =
        Zones(font.instruments, font.instrumentZones, 53, font.instrumentModulators, spread, font.samples);
    for (int i = 0; i <= font.samples; ++i) {
        Name(shdr, i < font.samples ? "Sample " + std::to_string(i) : "EOS", 20);
        const bool last = i == font.samples;
        Put(shdr, 0, 4);
        Put(shdr, last ? 0 : font.toneFrames, 4);
        // The loop runs from one quarter to three quarters of the tone: 256 to 768 for 1024
        // frames.
        Put(shdr, last ? 0 : font.toneFrames / 4, 4);
        Put(shdr, last ? 0 : font.toneFrames * 3 / 4, 4);
        Put(shdr, last ? 0 : 22050, 4);
        // MIDI key 69 is the A of 440 Hz, the pitch of the stored tone, so that key plays it
        // unchanged.
        Put(shdr, last ? 0 : 69, 1);
        Put(shdr, 0, 1);
        Put(shdr, 0, 2);
        Put(shdr, last ? 0 : 1, 2);  // mono
    }
    // The format fixes the order of these nine chunks.
    std::vector<uint8_t> chunks;
    Chunk(chunks, "phdr", phdr);
    Chunk(chunks, "pbag", presets.bags);
    Chunk(chunks, "pmod", presets.modulators);
    Chunk(chunks, "pgen", presets.generators);
    Chunk(chunks, "inst", inst);
    Chunk(chunks, "ibag", instruments.bags);
    Chunk(chunks, "imod", instruments.modulators);
    Chunk(chunks, "igen", instruments.generators);
    Chunk(chunks, "shdr", shdr);
    return List("pdta", chunks);
}

}  // namespace

std::vector<uint8_t> SoundFontBytes(const SoundFontDescription& font) {
    std::vector<uint8_t> lists;
    Chunk(lists, "LIST", Info());
    Chunk(lists, "LIST", SampleData(font.toneFrames));
    Chunk(lists, "LIST", PresetData(font));
    std::vector<uint8_t> out;
    Chunk(out, "RIFF", List("sfbk", lists));
    return out;
}
