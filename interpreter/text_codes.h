#pragma once
// Expansion of the backslash codes that authors write into every text argument of an event
// command. Value codes become the current value as plain text; display codes become tokens:
// 0x01, L, code, then L - 2 argument bytes (L + 1 bytes in all), read by the text engine.
#include <cstddef>
#include <cstdint>
#include <string>

class EventInterpreter;

// Token codes written by the expansion.
enum TextTokenCode : uint8_t {
    kTokenBackslash = 1,
    kTokenColor = 2,
    kTokenFontSize = 3,
    kTokenMargin = 4,
    kTokenE = 5,
    kTokenN = 6,
    kTokenLetterSpacing = 7,
    kTokenRuby = 9,
    kTokenLess = 11,
    kTokenSpeed = 12,
    kTokenDot = 14,
    kTokenBang = 15,
    kTokenCaret = 16,
    kTokenFontFace = 17,
    kTokenSpace = 18,
    kTokenAlignLeft = 19,
    kTokenAlignCenter = 20,
    kTokenAlignRight = 21,
    kTokenIcon = 22,
    kTokenImage = 23,
    kTokenMoveX = 24,
    kTokenMoveY = 25,
    kTokenAPlus = 26,
    kTokenAMinus = 27,
    kTokenAddX = 29,
    kTokenAddY = 30,
    kTokenIconS = 31,
    kTokenGreater = 32,
    kTokenColorE = 33,
    kTokenImageS = 34,
    kTokenWaitE = 35,
    kTokenColorS = 36,
    kTokenIconSize = 37,
    kTokenBaseX = 38,
    kTokenFontPlus = 39,
    kTokenShadowOn = 40,
    kTokenShadowOff = 41,
};

// The three-byte backslash token.
extern const char kBackslashToken[4];

// Expands `text` for the running context (event id and common-event id -1 when none; `mapId`
// selects the map of "\self[" reads). `variablesOnly` expands value codes alone and leaves
// everything else as written (file names, keys). `wrap` puts `prefix` and `suffix` (either may be
// null) around the text first; `atLine` takes a first line "@n" as system value 0.
std::string ExpandTextCodes(std::string text, int eventId, int commonId, int mapId, bool variablesOnly = false,
                            bool wrap = false, const std::string* prefix = nullptr, const std::string* suffix = nullptr,
                            bool atLine = false);
// The same for the event that runs in `context`, as commands expand their texts.
std::string ExpandTextCodes(const EventInterpreter& context, std::string text);

// Byte length of the character or token starting at `position` (at least 1, never past the end):
// a token counts L + 1 bytes, another character by its UTF-8 lead byte.
size_t TextUnitLength(const std::string& text, size_t position);
