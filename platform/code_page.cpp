#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <map>
#include <utility>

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

// One handle per direction and thread: the download worker converts too, and an iconv
// handle carries shift state, so handles are never shared between threads.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& entry : handles_)
            if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
    }
    iconv_t Get(int from, int to) {
        auto key = std::make_pair(from, to);
        auto found = handles_.find(key);
        if (found != handles_.end()) return found->second;
        iconv_t handle = iconv_open(IconvName(to), IconvName(from));
        handles_.emplace(key, handle);
        return handle;
    }

private:
    std::map<std::pair<int, int>, iconv_t> handles_;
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
bool SanitizeUtf8(const std::string& in, std::string& out) {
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

bool ConvertCodePage(const std::string& in, int from, int to, std::string& out) {
    out.clear();
    if (!IconvName(from) || !IconvName(to)) return false;
    std::string checked;
    bool clean = true;
    if (from == 65001) {
        clean = SanitizeUtf8(in, checked);
        if (to == 65001) {
            out = std::move(checked);
            return clean;
        }
    }
    const std::string& source = from == 65001 ? checked : in;
    iconv_t handle = t_iconvCache.Get(from, to);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);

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
        size_t skip = (from == 65001)
                          ? Utf8SequenceLength(reinterpret_cast<const unsigned char*>(inPtr), inLeft)
                          : 1;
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
