/*
 * Builds the little-endian bytes of a data file and puts them on disk. A caller appends fields to
 * a ByteWriter, hands its bytes to FinishDataFile for the header, check byte and scrambling, and
 * passes the result to WriteBytesToFile. The writer's form decides whether texts are converted
 * from UTF-8 on the way in.
 */
#include "tools/gamedata/byte_writer.h"

#include <filesystem>
#include <fstream>

#include "platform/code_page.h"

void ByteWriter::I16(int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::I32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
}

void ByteWriter::Text(std::string_view utf8) {
    std::string stored(utf8);
    if (!form_.utf8) ConvertCodePage(utf8, 65001, form_.codePage, stored);
    // The count is taken after the conversion because the stored length can differ: "値" is 3 bytes
    // in UTF-8 but 2 in code page 932, giving the counts 4 and 3.
    I32(static_cast<int32_t>(stored.size() + 1));
    Raw(stored);
    U8(0);
}

void ByteWriter::MoveText(const std::string& raw) {
    // The cut keeps length plus zero within one byte: a text of 300 bytes is stored as the length
    // byte 255, 254 bytes and the zero.
    std::string stored = raw.substr(0, 254);
    U8(static_cast<uint8_t>(stored.size() + 1));
    Raw(stored);
    U8(0);
}

std::vector<uint8_t> FinishDataFile(const DataFileKind& kind, const FileForm& form, const std::vector<uint8_t>& body,
                                    int64_t summedLength) {
    std::vector<uint8_t> file(kind.headerLength, 0);
    if (!form.scrambled) {
        for (int i = 0; i < 5; ++i) file[kind.magicAt[i]] = static_cast<uint8_t>(kind.magic[i]);
    }
    for (int i = 0; i < 3; ++i) {
        // Game.dat's second seed shares its byte with the last magic letter of a plain file.
        if (form.scrambled || form.seeds[i] != 0) file[kind.seedAt[i]] = form.seeds[i];
    }
    file[kind.utf8FlagAt] = form.utf8 ? 'U' : 0;
    file.insert(file.end(), body.begin(), body.end());
    const int32_t start = kind.headerLength;
    const int32_t sumEnd = static_cast<int32_t>(summedLength < 0 ? file.size() : start + summedLength);
    bool anySeed = form.seeds[0] != 0 || form.seeds[1] != 0 || form.seeds[2] != 0;
    // The sum is over the plain body, so it must be taken before the scrambling below changes
    // those bytes.
    if (kind.checksumAt >= 0 && anySeed) file[kind.checksumAt] = DataFileByteSum(file.data(), start, sumEnd);
    if (form.scrambled) {
        uint8_t unused = 0;
        // The reader's own routine is run over plain bytes here, which relies on it being its own
        // inverse.
        UnscrambleAndCheckDataFile(file.data(), start, static_cast<int32_t>(file.size()), 3, form.seeds.data(), 0,
                                   unused, "");
    }
    return file;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::path target(path);
    // The error is not looked at: if the folder could not be made, opening the file fails and
    // gives the false result.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
