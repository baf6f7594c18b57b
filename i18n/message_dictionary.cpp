#include "i18n/message_dictionary.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/message_table.h"
#include "platform/code_page.h"

int g_UiLanguage = 1;

namespace {

const char ErrorStringUtf8[] = "<ERROR STRING>";
const wchar_t ErrorStringWide[] = L"<ERROR STRING>";
constexpr int RingSize = 30;

// Keys are sentences of up to a few hundred bytes, many alike but for a number near the start
// or a word at the end: the length, the first eight characters, the middle and the last four
// tell them apart without reading them whole, which a lookup per drawn text cannot afford.
// The samples are folded in three independent products, not one chain of them: a lookup then
// waits for one multiplication's time, not seven.
uint64_t Fold(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t KeyHash(std::wstring_view key) {
    const std::size_t n = key.size();
    uint64_t h = (n + 1) * 0x9E3779B97F4A7C15u;
    if (n < 8) {
        for (wchar_t c : key) {
            h = (h ^ static_cast<uint32_t>(c)) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 31;
        }
        return h;
    }
    auto at = [&key](std::size_t i) {
        uint64_t pair;
        std::memcpy(&pair, key.data() + i, sizeof pair);
        return pair;
    };
    const uint64_t a = Fold(at(0) ^ 0xA0761D6478BD642Fu, at(2) ^ 0xE7037ED1A0B428DBu);
    const uint64_t b = Fold(at(4) ^ 0x8EBC6AF09C88C6E3u, at(6) ^ 0x589965CC75374CC3u);
    const uint64_t c = Fold(at(n / 2) ^ 0x1D8E4E27C47D124Fu, at(n - 4) ^ h);
    return Fold(a ^ b ^ 0xC2B2AE3D27D4EB4Fu, c ^ at(n - 2));
}

// A key's place in the open table: its whole hash and length are compared before its text.
struct KeySlot {
    uint64_t hash = 0;
    uint32_t length = 0;
    int32_t row = -1;  // -1: an empty place, which ends a search
};
// A power of two near three times the rows: searches stay short, and a place is found with a mask.
constexpr std::size_t kKeySlots = std::bit_ceil(MessageCount * 3);

// Where a key's own text stands in the table: the linker folds equal constant texts into one,
// so a caller's literal is usually the table's very key, known without reading it.
struct AddressSlot {
    const wchar_t* key = nullptr;  // null: an empty place, which ends a search
    int32_t row = -1;
};

std::size_t AddressPlace(const wchar_t* key) {
    return static_cast<std::size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15u) >> 40) & (kKeySlots - 1);
}

// Both languages are built once, together, and never change afterwards: concurrent lookups
// only read it, and a change of UiLanguage needs no rebuild.
struct Dictionary {
    std::vector<KeySlot> slots;
    std::vector<AddressSlot> addresses;
    std::vector<std::string> japaneseUtf8;
    std::vector<std::string> englishUtf8;

    // The row of a key that is one of the table's own texts, or -1 (then its text decides).
    long FindAddress(const wchar_t* key) const {
        for (std::size_t at = AddressPlace(key);; at = (at + 1) & (kKeySlots - 1)) {
            const AddressSlot& slot = addresses[at];
            if (slot.key == key) return slot.row;
            if (!slot.key) return -1;
        }
    }

    // The row of `key`, or -1.
    long Find(std::wstring_view key, uint64_t hash) const {
        for (std::size_t at = hash & (kKeySlots - 1);; at = (at + 1) & (kKeySlots - 1)) {
            const KeySlot& slot = slots[at];
            if (slot.row < 0) return -1;
            if (slot.hash == hash && slot.length == key.size() &&
                // Only equality matters: bytes compare faster than ordered wide characters.
                std::memcmp(key.data(), MessageTable[slot.row].japanese, key.size() * sizeof(wchar_t)) == 0) {
                return slot.row;
            }
        }
    }
};

const Dictionary& GetDictionary() {
    static const Dictionary dictionary = [] {
        Dictionary d;
        d.slots.resize(kKeySlots);
        d.addresses.resize(kKeySlots);
        d.japaneseUtf8.reserve(MessageCount);
        d.englishUtf8.reserve(MessageCount);
        for (std::size_t row = 0; row < MessageCount; ++row) {
            const std::wstring_view key = MessageTable[row].japanese;
            const uint64_t hash = KeyHash(key);
            // A repeated key keeps its first row.
            const long first = d.Find(key, hash);
            if (first < 0) {
                std::size_t at = hash & (kKeySlots - 1);
                while (d.slots[at].row >= 0) at = (at + 1) & (kKeySlots - 1);
                d.slots[at] = KeySlot{hash, static_cast<uint32_t>(key.size()), static_cast<int32_t>(row)};
            }
            if (d.FindAddress(key.data()) < 0) {
                std::size_t at = AddressPlace(key.data());
                while (d.addresses[at].key) at = (at + 1) & (kKeySlots - 1);
                d.addresses[at] = AddressSlot{key.data(), static_cast<int32_t>(first < 0 ? row : first)};
            }
            d.japaneseUtf8.push_back(EncodeUtf8(MessageTable[row].japanese));
            d.englishUtf8.push_back(EncodeUtf8(MessageTable[row].english));
        }
        return d;
    }();
    return dictionary;
}

int CurrentLanguage() {
    // The main thread may change the language while the download worker looks a text up.
    return std::atomic_ref<int>(g_UiLanguage).load(std::memory_order_relaxed);
}

// The table row of a key, or -1 when it is no key (or a null pointer).
long FindRow(const wchar_t* key) {
    if (!key) return -1;
    const Dictionary& d = GetDictionary();
    const long row = d.FindAddress(key);
    if (row >= 0) return row;
    const std::wstring_view view(key);
    return d.Find(view, KeyHash(view));
}

}  // namespace

const char* TranslateMessageUtf8(const wchar_t* japaneseKey) {
    int language = CurrentLanguage();
    if (language != 0 && language != 1) return ErrorStringUtf8;
    long row = FindRow(japaneseKey);
    if (row < 0) return ErrorStringUtf8;  // a miss does not use a slot

    // One ring per thread: two threads never write the same slot, and each caller keeps its
    // own last 30 results.
    thread_local std::array<std::string, RingSize> ring;
    thread_local int index = 0;
    index = (index + 1) % RingSize;
    const Dictionary& d = GetDictionary();
    ring[index] = language == 0 ? d.japaneseUtf8[row] : d.englishUtf8[row];
    return ring[index].c_str();
}

const wchar_t* TranslateMessageWide(const wchar_t* japaneseKey) {
    int language = CurrentLanguage();
    if (language != 0 && language != 1) return ErrorStringWide;
    long row = FindRow(japaneseKey);
    if (row < 0) return ErrorStringWide;
    return language == 0 ? MessageTable[row].japanese : MessageTable[row].english;
}

int UiLanguageFromLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string_view(value).starts_with("ja") ? 0 : 1;
    }
    return 1;
}
