#pragma once
// The one place where text changes encoding. Inside the player every text is UTF-8; wide texts
// (UTF-32 here) serve the few calls that want characters, and older game data, saves and text
// files may be in the game's own code page.
//
// Pointer results live in per-thread rings of 10 strings per conversion: a result stays valid
// while the same conversion runs up to 9 more times on the same thread.
#include <string>
#include <string_view>

// Locale names by the game's charset index; the number after the "." is the code page.
extern const char* const CharsetLocaleTable[10];

// The game's code page and locale, set from the basic-information file's charset index.
extern int g_GameCodePage;      // 932 until a game says otherwise
extern const char* GameLocale;  // the CharsetLocaleTable entry of the game's charset

// Chooses the game's code page by charset index; an index outside the table keeps Japanese.
void SetGameCharset(int charsetIndex);

// Code page named by a locale: the number after its first ".", or the whole text read as a
// number. 0 (an empty locale) stands for the system's code page.
int CodePageOfLocale(const char* locale);

const wchar_t* Utf8ToWide(const std::string& utf8);
const char* WideToUtf8(const std::wstring& wide);
// A leading byte-order mark is dropped from texts of two or more characters.
const char* WideToCodePage(const char* locale, const std::wstring& wide);
const char* Utf8ToCodePage(const std::string& utf8, const char* locale);
// Owned results; outLength (optional) receives the byte length.
std::string CodePageToUtf8(const std::string& text, int* outLength, const char* locale);
// A code-page text that may hold internal text codes (0x01, n, n - 1 bytes): the codes pass
// through unchanged, the runs between them are converted.
std::string ConvertStoredText(const char* locale, const std::string& text);
bool IsValidUtf8(const char* text);

// Shorthands for the game's own code page.
std::string GameTextToUtf8(std::string_view text);
// The same into `out`, replacing what it held: a text read into its place needs no temporary.
void GameTextToUtf8(std::string_view text, std::string& out);
std::string Utf8ToGameText(const std::string& utf8);
