#include "platform/code_page.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <errno.h>
#include <iconv.h>

namespace {

// iconv names of the Windows code pages games are written in. 0 is the system's default
// code page on the game's home system, which is Japanese.
const char* IconvName(int codePage) {
    switch (codePage) {
        case 0:
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 874: return "CP874";
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1252: return "CP1252";
        case 1253: return "CP1253";
        case 1254: return "CP1254";
        case 1255: return "CP1255";
        case 1256: return "CP1256";
        case 1257: return "CP1257";
        case 1258: return "CP1258";
        case 65001: return "UTF-8";
        default: return nullptr;
    }
}

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// An empty string given a longer text is made anew at the text's size: quicker than assign's
// general path, which allows for overlap and keeps room for growth.
void AssignText(std::string& out, std::string_view text) {
    if (text.size() <= out.capacity()) {
        out.assign(text);
    } else {
        out = std::string(text);
    }
}

static_assert(std::endian::native == std::endian::little, "a table entry is stored as its bytes in order");

// Code-page text to UTF-8 character by character, from a table that iconv fills as characters
// are met: for the short texts of data files, iconv's work per call costs far more than the
// characters do. It serves code pages of one- and two-byte characters; a byte the probes
// cannot place leaves the whole text to iconv.
class DecodeTable {
public:
    explicit DecodeTable(iconv_t handle) : handle_(handle) {
        single_.fill(Tagged(kUnprobed));
        asciiKept_ = true;
        for (unsigned char b = 0; b < 0x80; ++b) {
            Learn(b);
            asciiKept_ = asciiKept_ && single_[b] == Tagged(1, b);
        }
    }

    // The UTF-8 form of `in` as the iconv loop would give it; false when iconv must do it.
    bool Decode(std::string_view in, std::string& out, bool& clean) {
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        // A byte gives at most three bytes, and a character is written as its whole entry of four.
        // The result is copied out at its exact size: it lives on in the loaded data, and a short
        // one then needs no allocation at all. (Writing straight into a reused `out` would first
        // fill all that room to make it part of the string, which costs more than the copy.)
        if (scratch_.size() < 3 * in.size() + 1) scratch_.resize(3 * in.size() + 1);
        char* write = scratch_.data();
        if (!DecodeInto(p, p + in.size(), write, clean)) return false;
        AssignText(out, std::string_view(scratch_.data(), static_cast<size_t>(write - scratch_.data())));
        return true;
    }

private:
    // Decodes [p, end) to `write` and moves it past the result; false when iconv must do it.
    bool DecodeInto(const unsigned char* p, const unsigned char* const end, char*& write, bool& clean) {
        if (p == end) return true;  // `last` needs a byte
        const uint32_t* pairs = pairs_.data();
        // Every byte before the last has one after it: a lead there needs no check of the end.
        const unsigned char* const last = end - 1;
        // Two characters of two bytes can start anywhere before this.
        const unsigned char* const lastFour = end - p >= 4 ? end - 3 : p;
        while (p < last) {
            // Characters of two bytes come in runs: two of them are looked up at once and tested
            // together.
            while (p < lastFour) {
                const uint32_t first = single_[p[0]], second = single_[p[2]];
                if ((first & second) < Tagged(kLead)) break;
                const uint32_t a = pairs[Row(first) + p[1]], b = pairs[Row(second) + p[3]];
                if (!IsChar(a | b)) break;
                write = Put(Put(write, a), b);
                // The step is not computed from the table: the next characters' reads then need
                // not wait for these.
                p += 4;
            }
            if (p >= last) break;
            const uint32_t entry = single_[*p];
            if (entry >= Tagged(kLead)) {
                const uint32_t pair = pairs[Row(entry) + p[1]];
                if (IsChar(pair)) {
                    write = Put(write, pair);
                    p += 2;
                    continue;
                }
                if (Tag(pair) == kUnprobed) {
                    LearnPair(p[0], p[1]);
                    continue;
                }
                // An invalid pair: its first byte is skipped, the second read again on its own.
                if (Tag(pair) != kInvalid) return false;
                *write++ = '?';
                clean = false;
                ++p;
                continue;
            }
            if (IsChar(entry) && asciiKept_ && *p < 0x80) {
                const unsigned char* const from = p;
                CopyAscii(p, end, write);
                if (p != from) continue;
            }
            if (!Single(entry, p, write, clean)) return false;
            pairs = pairs_.data();
        }
        while (p == last) {  // the last byte, on its own
            const uint32_t entry = single_[*p];
            if (entry >= Tagged(kLead)) {  // a lead byte cut off at the end
                *write++ = '?';
                clean = false;
                break;
            }
            if (!Single(entry, p, write, clean)) return false;
        }
        return true;
    }

    // Copies the ASCII bytes from `p` on as they are, a word at a time: a run of them ends inside
    // its last word, whose bytes past the run are written over by what follows.
    static void CopyAscii(const unsigned char*& p, const unsigned char* const end, char*& write) {
        uint64_t eight;
        while (end - p >= static_cast<std::ptrdiff_t>(sizeof eight)) {
            std::memcpy(&eight, p, sizeof eight);
            std::memcpy(write, &eight, sizeof eight);  // within the room of the bytes read
            const uint64_t high = eight & 0x8080808080808080u;
            const size_t ascii = high == 0 ? sizeof eight : static_cast<size_t>(std::countr_zero(high)) / 8;
            p += ascii;
            write += ascii;
            if (ascii < sizeof eight) return;
        }
    }

    // A byte that is no lead, with its entry: written and passed, or learnt and left to be read
    // again. False when iconv must do the text.
    bool Single(uint32_t entry, const unsigned char*& p, char*& write, bool& clean) {
        if (IsChar(entry)) {
            write = Put(write, entry);
            ++p;
            return true;
        }
        if (Tag(entry) == kUnprobed) {
            Learn(*p);
            return true;
        }
        if (Tag(entry) != kInvalid) return false;
        *write++ = '?';
        clean = false;
        ++p;
        return true;
    }

    // An entry is a character's UTF-8 bytes (at most three, as every character of the code
    // pages served here is; a longer one is left to iconv) with their count in the top byte, or
    // one of these tags there. A lead byte's entry holds the start of its row in pairs_; its tag
    // is the highest, so that a lead is found with one compare, and two with one compare of
    // their and, which is never above either.
    static constexpr uint32_t kInvalid = 0x80,  // no character here: one "?"
        kOther = 0x81,                          // left to iconv
        kUnprobed = 0x82, kLead = 0x83;

    static constexpr uint32_t Tagged(uint32_t tag, uint32_t low = 0) { return tag << 24 | low; }
    static uint32_t Tag(uint32_t entry) { return entry >> 24; }
    static bool IsChar(uint32_t entry) { return static_cast<int32_t>(entry) >= 0; }  // every tag has its top bit set

    static char* Put(char* write, uint32_t entry) {
        std::memcpy(write, &entry, sizeof entry);  // the room is there; only the count is kept
        return write + Tag(entry);
    }

    static uint32_t Row(uint32_t leadEntry) { return leadEntry & 0xFFFFFF; }

    void Learn(unsigned char b) {
        uint32_t entry = Probe(b, 0, 1);
        if (Tag(entry) == kLead) {  // its row of pairs, each probed when first met
            entry = Tagged(kLead, static_cast<uint32_t>(pairs_.size()));
            pairs_.resize(pairs_.size() + 256, Tagged(kUnprobed));
        }
        single_[b] = entry;
    }

    void LearnPair(unsigned char lead, unsigned char trail) {
        uint32_t entry = Probe(lead, trail, 2);
        if (Tag(entry) == kLead) entry = Tagged(kOther);  // a longer sequence
        pairs_[Row(single_[lead]) + trail] = entry;
    }

    // What iconv makes of `n` bytes on their own: one whole character, an invalid sequence it
    // stops at, or the start of a longer one. Anything else is left to iconv itself.
    uint32_t Probe(unsigned char first, unsigned char second, size_t n) {
        char in[2] = {static_cast<char>(first), static_cast<char>(second)};
        char* inPtr = in;
        size_t inLeft = n;
        char converted[16];
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        const size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        const size_t produced = static_cast<size_t>(outPtr - converted);
        const bool flushed = iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                             outPtr == converted + produced;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        if (!flushed) return Tagged(kOther);
        if (result != static_cast<size_t>(-1)) {
            if (inLeft != 0 || produced < 1 || produced > 3) return Tagged(kOther);
            uint32_t bytes = 0;
            std::memcpy(&bytes, converted, produced);
            return Tagged(static_cast<uint32_t>(produced), bytes);
        }
        if (inLeft == n && produced == 0) {
            if (error == EILSEQ) return Tagged(kInvalid);
            if (error == EINVAL) return Tagged(kLead);
        }
        return Tagged(kOther);
    }

    iconv_t handle_;
    std::array<uint32_t, 256> single_;
    std::vector<uint32_t> pairs_;  // a row of 256 entries per lead byte met
    std::string scratch_;
    bool asciiKept_;  // every ASCII byte is itself on its own: runs of them are copied whole
};

// A converter between two code pages; whether it leaves ASCII bytes as they are (then a pure
// ASCII text needs no conversion at all); the decoding table of a code page into UTF-8.
struct Converter {
    iconv_t handle = kNoHandle;
    bool asciiUnchanged = false;
    std::unique_ptr<DecodeTable> table;
};

// One handle per direction and thread: the download worker converts too, and an iconv
// handle carries shift state, so handles are never shared between threads. A handle is left
// in its initial state after every conversion.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& entry : converters_)
            if (entry.second.handle != kNoHandle) iconv_close(entry.second.handle);
    }
    Converter& Get(int from, int to) {
        // Data files convert text after text in one direction.
        if (last_ && lastFrom_ == from && lastTo_ == to) return *last_;
        if (!IconvName(from) || !IconvName(to)) return unknown_;  // no entry for a code page nobody knows
        Converter& converter = Find(from, to);
        last_ = &converter;
        lastFrom_ = from;
        lastTo_ = to;
        return converter;
    }

private:
    Converter& Find(int from, int to) {
        auto key = std::make_pair(from, to);
        auto found = converters_.find(key);
        if (found != converters_.end()) return found->second;
        Converter converter;
        converter.handle = iconv_open(IconvName(to), IconvName(from));
        if (converter.handle != kNoHandle) {
            converter.asciiUnchanged = MapsAsciiToItself(converter.handle);
            if (to == 65001 && from != 65001) converter.table = std::make_unique<DecodeTable>(converter.handle);
        }
        return converters_.emplace(key, std::move(converter)).first->second;
    }

    // Asked of iconv once per handle rather than assumed for every code page.
    static bool MapsAsciiToItself(iconv_t handle) {
        char ascii[128];
        for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
        char converted[sizeof ascii * 4];
        char* inPtr = ascii;
        size_t inLeft = sizeof ascii;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        const bool done = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                          iconv(handle, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        return done && inLeft == 0 && outPtr - converted == static_cast<std::ptrdiff_t>(sizeof ascii) &&
               std::memcmp(ascii, converted, sizeof ascii) == 0;
    }

    std::map<std::pair<int, int>, Converter> converters_;  // entries never move
    Converter unknown_;                                    // no handle
    Converter* last_ = nullptr;
    int lastFrom_ = 0, lastTo_ = 0;
};

thread_local IconvCache t_iconvCache;

// Length of the UTF-8 sequence starting at `p` (1 when it is not a valid lead byte or
// the sequence is cut short), so that an unconvertible character is skipped whole.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
    size_t length = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) length = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) length = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) length = 4;
    if (length > left) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return length;
}

// Copies well-formed UTF-8 (as the standard defines it: no overlong forms, surrogates or
// values past U+10FFFF, which iconv would let through) and puts one "?" for each maximal
// invalid part. A sequence cut off at the end gives one "?". False when anything was replaced.
bool SanitizeUtf8(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    bool clean = true;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t size = in.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && i + valid < size) {
            const unsigned char next = p[i + valid];
            const bool ok = valid == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
            if (!ok) break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(in, i, length);
            i += length;
            continue;
        }
        clean = false;
        out += '?';
        i += valid == 0 ? 1 : valid;
    }
    return clean;
}

}  // namespace

bool ConvertCodePage(std::string_view in, int from, int to, std::string& out) {
    out.clear();
    if (from == 65001 && to == 65001) return SanitizeUtf8(in, out);
    Converter& converter = t_iconvCache.Get(from, to);
    if (converter.handle == kNoHandle) return false;  // a code page nobody knows, or iconv lacks
    iconv_t handle = converter.handle;
    bool clean = true;
    // The table takes ASCII as it comes; a text it leaves to iconv may still be plain ASCII.
    if (converter.table) {
        if (converter.table->Decode(in, out, clean)) return clean;
        out.clear();
        clean = true;
    }
    if (converter.asciiUnchanged && IsAscii(in)) {
        out.assign(in);
        return true;
    }
    std::string checked;
    if (from == 65001) clean = SanitizeUtf8(in, checked);
    const std::string_view source = from == 65001 ? std::string_view(checked) : in;

    char* inPtr = const_cast<char*>(source.data());
    size_t inLeft = source.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof(chunk);
        size_t result = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<size_t>(outPtr - chunk));
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        clean = false;
        out += '?';
        // A multi-byte character cut off at the end; some converters report their error only
        // after taking the last bytes, leaving nothing to skip.
        if (errno == EINVAL || inLeft == 0) break;
        // Invalid here or not representable in the target: skip it and go on.
        size_t skip = (from == 65001) ? Utf8SequenceLength(reinterpret_cast<const unsigned char*>(inPtr), inLeft) : 1;
        inPtr += skip;
        inLeft -= skip;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any pending shift state of the target.
    char* outPtr = chunk;
    size_t outLeft = sizeof(chunk);
    iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    return clean;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::wstring DecodeUtf8(std::string_view in) {
    std::wstring out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
            minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
            minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
            minimum = 0x10000;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int taken = 0;
        while (taken < extra && j < n && (static_cast<unsigned char>(in[j]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
            ++j;
            ++taken;
        }
        if (taken < extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<wchar_t>(kReplacement);
            i = j;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i = j;
    }
    return out;
}

std::string EncodeUtf8(const std::wstring& in) {
    std::string out;
    out.reserve(in.size());
    for (wchar_t w : in) AppendUtf8(out, static_cast<char32_t>(w));
    return out;
}
