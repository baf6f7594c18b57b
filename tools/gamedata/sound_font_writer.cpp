#include "tools/gamedata/sound_font_writer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Little-endian, `bytes` of 1 to 4.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Name(std::vector<uint8_t>& out, const std::string& name, size_t length) {
    for (size_t i = 0; i < length; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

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
        Put(data, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    std::vector<uint8_t> chunks;
    Chunk(chunks, "smpl", data);
    return List("sdta", chunks);
}

// Bag records (generator and modulator indexes) and generators: zone 0 gives `generator` its
// `amount`; the further `emptyZones` zones give nothing.
void Zones(std::vector<uint8_t>& bags, std::vector<uint8_t>& generators, int generator, int emptyZones) {
    Put(bags, 0, 2);
    Put(bags, 0, 2);
    Put(generators, generator, 2);
    Put(generators, 0, 2);
    for (int i = 0; i <= emptyZones; ++i) {  // the last is the terminal record
        Put(bags, 1, 2);
        Put(bags, 0, 2);
    }
    Put(generators, 0, 2);
    Put(generators, 0, 2);
}

std::vector<uint8_t> PresetData(const SoundFontDescription& font) {
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr, noModulators(10, 0);
    for (int i = 0; i <= font.presets; ++i) {
        Name(phdr, i < font.presets ? "Preset " + std::to_string(i) : "EOP", 20);
        Put(phdr, i % 128, 2);
        Put(phdr, i / 128, 2);
        Put(phdr, i, 2);                                          // bag index
        for (int field = 0; field < 3; ++field) Put(phdr, 0, 4);  // library, genre, morphology
    }
    Zones(pbag, pgen, 41, font.presets - 1);  // instrument 0
    for (int i = 0; i <= 1; ++i) {
        Name(inst, i == 0 ? "Tone" : "EOI", 20);
        Put(inst, i, 2);
    }
    Zones(ibag, igen, 53, 0);  // sample 0
    for (int i = 0; i <= font.samples; ++i) {
        Name(shdr, i < font.samples ? "Sample " + std::to_string(i) : "EOS", 20);
        const bool last = i == font.samples;
        Put(shdr, 0, 4);
        Put(shdr, last ? 0 : font.toneFrames, 4);
        Put(shdr, last ? 0 : font.toneFrames / 4, 4);
        Put(shdr, last ? 0 : font.toneFrames * 3 / 4, 4);
        Put(shdr, last ? 0 : 22050, 4);
        Put(shdr, last ? 0 : 69, 1);
        Put(shdr, 0, 1);
        Put(shdr, 0, 2);
        Put(shdr, last ? 0 : 1, 2);  // mono
    }
    std::vector<uint8_t> chunks;
    Chunk(chunks, "phdr", phdr);
    Chunk(chunks, "pbag", pbag);
    Chunk(chunks, "pmod", noModulators);
    Chunk(chunks, "pgen", pgen);
    Chunk(chunks, "inst", inst);
    Chunk(chunks, "ibag", ibag);
    Chunk(chunks, "imod", noModulators);
    Chunk(chunks, "igen", igen);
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
