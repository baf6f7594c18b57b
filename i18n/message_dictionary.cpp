#include "i18n/message_dictionary.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i18n/message_table.h"
#include "platform/code_page.h"

int UiLanguage = 1;

namespace {

const char ErrorStringUtf8[] = "<ERROR STRING>";
const wchar_t ErrorStringWide[] = L"<ERROR STRING>";
constexpr int RingSize = 30;

// Both languages are built once, together, and never change afterwards: concurrent lookups
// only read it, and a change of UiLanguage needs no rebuild.
struct Dictionary {
    std::unordered_map<std::wstring_view, std::size_t> rowByKey;
    std::vector<std::string> japaneseUtf8;
    std::vector<std::string> englishUtf8;
};

const Dictionary& GetDictionary() {
    static const Dictionary dictionary = [] {
        Dictionary d;
        d.rowByKey.reserve(MessageCount);
        d.japaneseUtf8.reserve(MessageCount);
        d.englishUtf8.reserve(MessageCount);
        for (std::size_t row = 0; row < MessageCount; ++row) {
            d.rowByKey.emplace(MessageTable[row].japanese, row);
            d.japaneseUtf8.push_back(EncodeUtf8(MessageTable[row].japanese));
            d.englishUtf8.push_back(EncodeUtf8(MessageTable[row].english));
        }
        return d;
    }();
    return dictionary;
}

int CurrentLanguage() {
    // The main thread may change the language while the download worker looks a text up.
    return std::atomic_ref<int>(UiLanguage).load(std::memory_order_relaxed);
}

// The table row of a key, or -1 when it is no key (or a null pointer).
long FindRow(const wchar_t* key) {
    if (!key) return -1;
    const Dictionary& d = GetDictionary();
    auto it = d.rowByKey.find(std::wstring_view(key));
    return it == d.rowByKey.end() ? -1 : static_cast<long>(it->second);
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
