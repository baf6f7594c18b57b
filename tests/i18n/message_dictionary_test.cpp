/*
 * Looks texts up by their Japanese wording and checks the wording, bytes and lifetime of what
 * comes back, then how the locale variables choose the language. The tests steer the lookups
 * through the global g_UiLanguage, where 0 gives Japanese, 1 English and other values a miss. A
 * UTF-8 result lives in one of 30 slots reused in turn, so many checks compare pointers as well as
 * text. The last fixture works on the process's environment instead and puts it back afterwards.
 */
#include "i18n/message_dictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "i18n/message_table.h"
#include "tests/i18n/utf8_decode.h"

namespace {

// In C++20 a u8 literal is an array of char8_t, which does not convert to const char*; the cast
// lets it be compared with the lookup's result.
const char* U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class MessageDictionary : public ::testing::Test {
protected:
    // The language is global to the process, so a test that leaves it at 0 or 100 would change the
    // outcome of the tests after it, the check of the starting language among them.
    void TearDown() override { g_UiLanguage = 1; }
};

TEST_F(MessageDictionary, EnglishIsTheStartingLanguage) {
    EXPECT_EQ(g_UiLanguage, 1);
    EXPECT_STREQ(TranslateMessageUtf8(L"エラー"), "Error");
    EXPECT_STREQ(TranslateMessageWide(L"エラー"), L"Error");
}

TEST_F(MessageDictionary, EveryKeyGivesItsTextInBothLanguagesAndBothForms) {
    for (int language : {0, 1}) {
        g_UiLanguage = language;
        for (size_t row = 0; row < MessageCount; ++row) {
            const MessageEntry& e = MessageTable[row];
            const wchar_t* expected = language == 0 ? e.japanese : e.english;
            EXPECT_STREQ(TranslateMessageWide(e.japanese), expected) << "row " << row + 1;
            // Decoding the bytes back to wide text lets one expected string serve both forms. The
            // result is compared at once, so it does not matter that a later row reuses its slot.
            EXPECT_EQ(DecodeUtf8(TranslateMessageUtf8(e.japanese)), expected) << "row " << row + 1;
            // The table's own text is found by where it stands; a copy elsewhere by its wording.
            const std::wstring copy = e.japanese;
            EXPECT_STREQ(TranslateMessageWide(copy.c_str()), expected) << "row " << row + 1;
        }
    }
}

// The expected bytes are spelled out, so a fault shared by the encoder and DecodeUtf8 cannot hide:
// U+30A8, the first character of the first key, must come out as E3 82 A8. Format specifiers such
// as %d pass through unfilled.
TEST_F(MessageDictionary, Utf8BytesAreExact) {
    struct Case {
        int language;
        const wchar_t* key;
        const char* bytes;
    } cases[] = {
        {0, L"エラー", "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"},
        {0, L"Meiryo", "Meiryo"},
        {0, L"■ ", "\xE2\x96\xA0 "},
        {1, L"＼", "\\"},
        {1, L"←", "\xE2\x86\x90"},
        {1, L"ＭＳ ゴシック", "MS UI Gothic"},
        {1, L"テンキー -", "NumKey  -"},
        {1, L"■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s",
         "*ID: %d / TopLeft[%d,%d] TopRight[%d,%d] BottomLeft[%d,%d] BottomRight[%d,%d] / %s%s"},
        {1, L"ﾒｯｾｰｼﾞ速度( X 文字/秒)", "Text Speed (X char/s)"},
        {0, L"ｶﾀｶﾅ･ひらがな", U8(u8"ｶﾀｶﾅ･ひらがな")},
        {1, L"ｶﾀｶﾅ･ひらがな", "Kana"},
    };
    for (const Case& c : cases) {
        g_UiLanguage = c.language;
        EXPECT_STREQ(TranslateMessageUtf8(c.key), c.bytes);
    }
}

TEST_F(MessageDictionary, WordingsThatAreNoKeyMiss) {
    const wchar_t* misses[] = {
        L"",
        L"存在しないメッセージ",
        L"エラー ",                                                             // trailing blank
        L" エラー",                                                             // leading blank
        L"Game.iniに書き込めませんでした。\nアクセス権限などをご確認下さい。",  // "\n" for "\r\n"
        L"<TITLE><TITLE_PLUS> 　<SOFT>　 F4:画面変更 / F8:情報変更",            // blank for U+3000
        L"ﾃﾝｷｰ0",                                                               // half-width form
        L"ＭＳ　ゴシック",                                                      // U+3000 for blank
        L"Error",                                                               // an English text
        nullptr,
    };
    for (int language : {0, 1}) {
        g_UiLanguage = language;
        for (const wchar_t* key : misses) {
            EXPECT_STREQ(TranslateMessageUtf8(key), "<ERROR STRING>");
            EXPECT_STREQ(TranslateMessageWide(key), L"<ERROR STRING>");
        }
    }
    // Every long key with one character changed anywhere along it, at the same length.
    for (size_t row = 0; row < MessageCount; ++row) {
        // The language is still 1 here, so a wrongly accepted wording would show as English text.
        // A key of 12 characters is tried with position 0, 5 and 10 replaced, each time on a fresh
        // copy, so exactly one character differs and the length gives nothing away.
        const std::wstring key = MessageTable[row].japanese;
        for (size_t at = 0; at < key.size(); at += 5) {
            std::wstring changed = key;
            changed[at] = L'\uFFFD';
            EXPECT_STREQ(TranslateMessageWide(changed.c_str()), L"<ERROR STRING>") << row << " " << at;
        }
    }
}

TEST_F(MessageDictionary, AnyOtherLanguageValueMissesUntilItIsSetBack) {
    for (int language : {2, -1, 100, -128}) {
        g_UiLanguage = language;
        EXPECT_STREQ(TranslateMessageUtf8(L"エラー"), "<ERROR STRING>") << language;
        EXPECT_STREQ(TranslateMessageWide(L"エラー"), L"<ERROR STRING>") << language;
    }
    // Assigning a known value is enough to recover; no reload or reset call stands between the
    // misses and these hits.
    g_UiLanguage = 0;
    EXPECT_STREQ(TranslateMessageUtf8(L"確認"), U8(u8"確認"));
    EXPECT_STREQ(TranslateMessageWide(L"確認"), L"確認");
    g_UiLanguage = 1;
    EXPECT_STREQ(TranslateMessageUtf8(L"確認"), "Confirmation");
    EXPECT_STREQ(TranslateMessageWide(L"確認"), L"Confirmation");
}

// Equal texts still get separate slots, which is why the same key is asked for twice. Only
// relative positions count, so the test holds wherever earlier tests left the ring.
TEST_F(MessageDictionary, ResultsStayIntactThroughTheNext29HitsAndTheThirtiethReusesTheSlot) {
    const char* first = TranslateMessageUtf8(L"エラー");
    const char* again = TranslateMessageUtf8(L"エラー");
    EXPECT_NE(first, again);
    EXPECT_STREQ(again, "Error");

    std::vector<const char*> results = {first, again};
    std::vector<std::string> copies = {"Error", "Error"};
    // Rows 100 to 127 bring the hits to 30, one for each slot. The table must have at least 128
    // rows.
    for (int i = 0; i < 28; ++i) {
        const MessageEntry& e = MessageTable[100 + i];
        results.push_back(TranslateMessageUtf8(e.japanese));
        // Copies the bytes as they are now; a later hit that overwrote this slot would make
        // pointer and copy differ below.
        copies.push_back(results.back());
    }
    for (size_t i = 0; i < results.size(); ++i) {
        // A std::string on one side makes this compare text, while the inner loop compares two
        // pointers and so proves the slots distinct.
        EXPECT_EQ(results[i], copies[i]) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(results[i], results[j]);
    }
    const char* thirtyFirst = TranslateMessageUtf8(L"確認");
    EXPECT_EQ(thirtyFirst, first);
    EXPECT_STREQ(first, "Confirmation");
    EXPECT_STREQ(again, "Error");
}

// The hits before and after take two slots and the loop 28 more, so the next hit must land on the
// first slot again. If the misses in between took slots too, the ring would come round inside the
// loop.
TEST_F(MessageDictionary, AMissDoesNotUseASlot) {
    const char* before = TranslateMessageUtf8(L"エラー");
    EXPECT_STREQ(TranslateMessageUtf8(L"no key"), "<ERROR STRING>");
    const char* after = TranslateMessageUtf8(L"確認");
    for (int i = 0; i < 28; ++i) {
        EXPECT_STREQ(TranslateMessageUtf8(L"not a key either"), "<ERROR STRING>");
        EXPECT_NE(TranslateMessageUtf8(L"なし"), before) << i;
    }
    EXPECT_EQ(TranslateMessageUtf8(L"なし"), before);
    EXPECT_STREQ(after, "Confirmation");
}

TEST_F(MessageDictionary, ALanguageChangeLeavesEarlierResultsAlone) {
    const char* english = TranslateMessageUtf8(L"エラー");
    const wchar_t* englishWide = TranslateMessageWide(L"エラー");
    g_UiLanguage = 0;
    EXPECT_STREQ(TranslateMessageUtf8(L"エラー"), U8(u8"エラー"));
    EXPECT_STREQ(TranslateMessageWide(L"エラー"), L"エラー");
    EXPECT_STREQ(english, "Error");
    EXPECT_STREQ(englishWide, L"Error");
}

// The download worker looks texts up while the main thread does and while the language changes:
// every result must be a whole text of one language and stay intact through the next 29 hits.
TEST_F(MessageDictionary, TwoThreadsKeepTheirResultsIntact) {
    constexpr int Iterations = 20000;
    std::atomic<bool> stop = false;
    auto worker = [&](size_t firstRow, std::atomic<int>& failures) {
        struct Held {
            const char* text;
            std::string copy;
        };
        std::vector<Held> held;
        for (int i = 0; i < Iterations; ++i) {
            // Steps of 7 rows, wrapping at the table's end, keep neighbouring slots filled with
            // different texts, so an overwrite shows.
            const MessageEntry& e = MessageTable[(firstRow + i * 7) % MessageCount];
            const char* text = TranslateMessageUtf8(e.japanese);
            std::wstring decoded = DecodeUtf8(text);
            // The language may flip around the call, so either wording is right; a mixture of both
            // or the miss text counts as a failure.
            if (decoded != e.japanese && decoded != e.english) ++failures;
            held.push_back({text, text});
            // Keeps the newest result and the 29 before it, exactly the span a result must
            // survive. Hits of the other thread must not shorten it.
            if (held.size() > 30) held.erase(held.begin());
            for (const Held& h : held)
                if (h.copy != h.text) ++failures;
        }
    };
    std::atomic<int> failuresA = 0, failuresB = 0;
    std::thread toggler([&] {
        int language = 0;
        while (!stop) {
            // The workers read the language meanwhile, so the store must be atomic. Plain access,
            // such as the write in TearDown, has to wait until this thread is joined.
            std::atomic_ref<int>(g_UiLanguage).store(language, std::memory_order_relaxed);
            language ^= 1;
            std::this_thread::yield();
        }
    });
    std::thread a(worker, 0, std::ref(failuresA));
    std::thread b(worker, 300, std::ref(failuresB));
    a.join();
    b.join();
    // Set after both workers are done, so the language keeps changing for their whole run; without
    // it the join below would never return.
    stop = true;
    toggler.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

class UiLanguageLocale : public ::testing::Test {
protected:
    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(Names[i]);
            // Copied because a later setenv may invalidate the pointer from getenv. An empty
            // optional means unset, which differs from set to an empty string.
            if (value) saved[i] = value;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved[i]) setenv(Names[i], saved[i]->c_str(), 1);
            else unsetenv(Names[i]);
        }
    }
    std::optional<std::string> saved[3];
};

// A null is an unset variable and "" an empty one; both are passed over. With "", "ja_JP.eucJP"
// and "en_US.UTF-8" the second decides and gives 0, while "C.UTF-8" ahead of a Japanese LANG gives
// 1.
TEST_F(UiLanguageLocale, TheFirstSetVariableDecides) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1},
        {nullptr, nullptr, "ja_JP.UTF-8", 0},
        {nullptr, nullptr, "ja", 0},
        {nullptr, nullptr, "en_US.UTF-8", 1},
        {nullptr, nullptr, "C", 1},
        {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 0},
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 1},
        {"", "ja_JP.eucJP", "en_US.UTF-8", 0},
        {"", "", "ja_JP.UTF-8", 0},
        {nullptr, "C.UTF-8", "ja_JP.UTF-8", 1},
    };
    for (const Case& c : cases) {
        // Must stay in the order of Names. Setting or unsetting all three keeps the previous case
        // and the machine's own locale out of this one.
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) setenv(Names[i], values[i], 1);
            else unsetenv(Names[i]);
        }
        EXPECT_EQ(UiLanguageFromLocale(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
