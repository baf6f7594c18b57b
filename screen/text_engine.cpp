// The text engine: walks a text object's tokenised text from the start, applies its codes and
// places each character with the font of the current style, recording the layout or drawing what
// is revealed so far.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/long_work.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/text_codes.h"
#include "screen/font_cache.h"
#include "screen/text_engine_pass.h"
#include "screen/text_object.h"

namespace text_engine {
namespace {

int OptionByte(size_t i) { return i < g_GameInfo.Options.size() ? g_GameInfo.Options[i] : 0; }

// Packs the first three fields with the first one highest: 255, 128, 0 gives 0xFF8000. Fields the
// table does not have stay 0.
int ColorFromRow(int r) {
    int c[3] = {0, 0, 0};
    const int fields = std::min(g_DataState.systemDatabase.CountFields(12), 3);
    for (int i = 0; i < fields; ++i) c[i] = std::clamp(g_DataState.systemDatabase.ReadNumber(12, r, i), 0, 255);
    return c[0] << 16 | c[1] << 8 | c[2];
}

// Digits as the text-code expansion writes them; false when the token is cut off.
bool ReadDigits(const std::string& s, int at, int count, int& value) {
    if (at + count > static_cast<int>(s.size())) return false;
    value = 0;
    // Base-64 digits, highest first, each stored with 14 added: bytes 15 and 16 give 1 * 64 + 2 =
    // 66. The added 14 keeps digits apart from the newline, carriage return and token mark bytes.
    for (int i = 0; i < count; ++i) value = value * 64 + (static_cast<unsigned char>(s[at + i]) - 14);
    return true;
}

}  // namespace

int Engine::FontHandle(int& size) {
    // unitScale counts in halves, hence the division: font size 20 with unitScale 4 gives 40
    // pixels. The handle is then read from the cache's table rather than from the call's result,
    // and a size beyond the list gives -1.
    size = t_.fontSize * t_.unitScale / 2;
    g_FontCache.GetFontHandle(t_.faceSlot, size, GetFontThickness(), t_.edgeWidth, p_.antiAlias);
    size = std::clamp(size, 0, 1024);
    const std::vector<int>& list =
        g_FontCache.fontHandles[std::clamp(t_.faceSlot, 0, 4)][std::clamp(t_.edgeWidth, 0, 9)]
                               [g_FontCache.AntiAliasIndex(p_.antiAlias)];
    return size < static_cast<int>(list.size()) ? list[size] : -1;
}

// Reads a number of `count` digits at the position and steps over `skip` argument bytes.
bool Engine::Argument(int count, int& value, int skip) {
    // Both the digits and the bytes to skip must fit before the position moves; a false result
    // ends the pass. The skipped bytes are added to uncountedBytes so that arguments take no
    // reveal time.
    if (!ReadDigits(t_.workText, t_.position, count, value)) return false;
    if (t_.position + skip > static_cast<int>(t_.workText.size())) return false;
    t_.position += skip;
    t_.uncountedBytes += skip;
    return true;
}

// Handles one character or token and returns false to end the pass. Position counts bytes while
// revealPos counts display units, and uncountedBytes is the difference between the two.
bool Engine::Step() {
    const std::string& s = t_.workText;
    const int last = t_.position;
    // The dot token stores its end position plus 1, so this stops the pass right after the dot
    // while frames remain to be waited.
    if (t_.waitFrames > 0 && t_.position >= t_.waitStopPos - 1) return false;
    const int n = CharacterByteLength(s, t_.position);
    t_.position += n;
    // A three-byte character adds 3 to the position and 1 here, so it costs 2 reveal units, and a
    // one-byte letter costs 1. A token's mark, length and code bytes are all uncounted further
    // down, so it costs nothing in the end.
    t_.uncountedBytes += std::max(n - 2, 0);
    if (p_.draw) {
        // Instant text pulls the reveal position forward, so that normal speed resumes from this
        // point when instant mode is switched off.
        if (p_.instant) t_.revealPos = std::max(t_.revealPos, static_cast<double>(t_.position - t_.uncountedBytes));
        else if (t_.position > static_cast<int64_t>(t_.revealPos) + t_.uncountedBytes) return false;
    }
    if (t_.keyWaitActive && t_.keyWaitPos < t_.position) return false;
    if (s[last] == '\x01') {
        // A token cut off at the end of the text ends the pass.
        if (t_.position + 1 >= static_cast<int>(s.size())) return false;
        const int length = static_cast<unsigned char>(s[t_.position]);
        const int code = static_cast<unsigned char>(s[t_.position + 1]);
        t_.position += 2;
        t_.uncountedBytes += 3;
        return Token(length, code);
    }
    Character(s.substr(last, n), std::min(n, 2));
    return true;
}

bool Engine::Token(int length, int code) {
    int v = 0;
    const bool layout = !p_.draw;
    const int pct = std::max(g_FontCache.fontResolutionPercent, 1);
    // In old data LineBreak moves the pen down only when something has been placed on the way, and
    // a pen move counts as that. In a layout pass the line's measurements are updated too.
    auto moved = [&] {
        if (p_.dataVersion < kDataVersion2_03) ++p_.itemsPlaced;
        if (layout) t_.RecordLineMetrics(p_.lineHeight);
    };
    switch (code) {
        case kTokenBackslash: Character("\\", 2); return true;
        case kTokenColor:
            if (!Argument(3, v, 4)) return false;
            t_.colorIndex = std::max(0, std::min(v, static_cast<int>(t_.colorTable.size()) - 1));
            return true;
        case kTokenFontSize:
            // The length byte counts itself, the code and the arguments, so 4 leaves one digit and
            // a closing byte, and 5 leaves two digits and a closing byte. With another length the
            // bytes are stepped over and the size stays.
            if (length == 4 || length == 5) {
                if (!Argument(length - 3, v, length - 2)) return false;
                t_.fontSize = ClampFontSize(v);
            } else if (!Argument(0, v, std::max(length - 2, 0))) {
                return false;
            }
            p_.lineHeight = std::max(p_.lineHeight, t_.fontSize);
            return true;
        case kTokenMargin:
            if (!Argument(2, v, 3)) return false;
            p_.lineHeight = v;
            return true;
        case kTokenE: t_.edgeWidth = 1; return true;
        case kTokenN: t_.edgeWidth = 0; return true;
        case kTokenLetterSpacing:
            if (!Argument(1, v, 1)) return false;
            // Adding 14 restores the raw byte, and 120 means no change. Character subtracts the
            // spacing from the pen's advance, so byte 124 gives 4 and pulls the characters closer
            // together.
            p_.charSpacing = v + 14 - 120;
            return true;
        case kTokenLess: p_.instant = false; return true;
        case kTokenSpeed:
            if (!Argument(3, v, 4)) return false;
            if (p_.draw) {
                // 0 and 65535 both stand for the speed set in the system state.
                if (v == 0 || v == 65535) v = g_CoreState.systemState.stringPictureSpeed;
                t_.revealSpeed = std::max(1, v);
            }
            ++p_.itemsPlaced;
            return true;
        case kTokenDot:
            // The text is walked from its start in every pass, so waitStopPos also marks which
            // dots have been served. Once it is set to this position plus 1, this dot and earlier
            // ones fail the test, and only a later dot starts a new wait.
            if (p_.draw && t_.waitStopPos < t_.position) {
                t_.waitFrames = 16;
                t_.waitStopPos = t_.position + 1;
            }
            return true;
        case kTokenBang:
            // As with the dot, the stored position keeps an earlier or already answered key wait
            // from starting again in the next pass. Step then stops at the first character beyond
            // it.
            if (p_.draw && !t_.choiceMode && t_.keyWaitPos < t_.position) {
                t_.keyWaitPos = t_.position;
                t_.keyWaitActive = true;
            }
            return true;
        case kTokenCaret:
            if (p_.draw) t_.autoClose = true;
            return true;
        case kTokenFontFace:
            if (!Argument(1, v, 2)) return false;
            t_.faceSlot = std::clamp(v, 0, 3);
            return true;
        case kTokenSpace:
            if (!Argument(2, v, 2)) return false;
            p_.gapOverride = v - 1000;
            return true;
        case kTokenAlignLeft:
        case kTokenAlignCenter:
        // Gives 0, 1 or 2, which AlignmentOffset halves into a share of the free width, so the
        // three codes have to be consecutive.
        case kTokenAlignRight: p_.alignment = code - kTokenAlignLeft; return true;
        case kTokenMoveX:
        case kTokenMoveY:
        case 28:
        case kTokenAddX:
        case kTokenAddY: {
            if (!Argument(2, v, 3)) return false;
            // 5000 stands for zero so that negative distances can be stored: 5040 at 200 percent
            // font resolution gives 40 * 100 / 200 = 20. kTokenMoveX and kTokenMoveY shift the pen
            // by this; the other three codes place it there.
            const int d = (v - 5000) * 100 / pct;
            if (code == kTokenMoveX) t_.penX += d;
            if (code == kTokenMoveY) t_.penY += d;
            if (code == 28 || code == kTokenAddX) t_.penX = d;
            if (code == kTokenAddY) {
                t_.penY = d;
                if (p_.dataVersion >= kDataVersion2_20) p_.lineHeight = 0;
            }
            moved();
            return true;
        }
        case kTokenAPlus: p_.antiAlias = 1; return true;
        case kTokenAMinus: p_.antiAlias = 0; return true;
        case kTokenGreater: p_.instant = true; return true;
        case kTokenColorE:
        case kTokenColorS:
            if (!Argument(3, v, 3)) return false;
            (code == kTokenColorE ? t_.edgeColorIndex : t_.shadowColorIndex) = v - 1;
            return true;
        case kTokenWaitE:
            if (!Argument(2, v, 3)) return false;
            t_.edgeWidth = std::clamp(v, 0, 9);
            return true;
        case kTokenIconSize:
            if (!Argument(3, v, 3)) return false;
            p_.imageScale = v;
            return true;
        case kTokenBaseX:
            if (!Argument(2, v, 3)) return false;
            p_.lineStartX = (v - 5000) * 100 / pct;
            return true;
        case kTokenFontPlus:
            if (!Argument(2, v, 3)) return false;
            t_.fontSize = ClampFontSize(t_.fontSize + v - 5000);
            p_.lineHeight = std::max(p_.lineHeight, t_.fontSize);
            return true;
        case kTokenShadowOn: p_.shadow = std::max(1, g_CoreState.systemState.textEngineValue); return true;
        case kTokenShadowOff: p_.shadow = 0; return true;
        case kTokenIcon: return Icon(false);
        case kTokenIconS: return Icon(true);
        case kTokenImage: return Image(false);
        case kTokenImageS: return Image(true);
        case kTokenRuby: return Ruby();
        default: {
            // Codes the expansion never writes are stepped over by their length byte.
            const int skip = std::min(std::max(length - 2, 0), static_cast<int>(t_.workText.size()) - t_.position);
            t_.position += skip;
            t_.uncountedBytes += skip;
            return true;
        }
    }
}

void Engine::Character(const std::string& chars, int units) {
    if (chars[0] == '\n') {
        LineBreak();
        return;
    }
    if (chars[0] == '\r') return;
    p_.lineHeight = std::max(p_.lineHeight, t_.fontSize);
    int size = 0;
    const int handle = FontHandle(size);
    ++p_.itemsPlaced;
    // A failed glyph leaves the pen where it is, while one that is merely off the screen still
    // advances it.
    if (p_.draw && !DrawGlyph(chars, handle)) return;
    const int w = std::max(GetStringWidth(chars, handle), 0);
    const int e = t_.edgeWidth != 0 && chars == " " ? 2 : 0;
    // Both spacings reduce the advance, letterSpacing once per display unit. With w 40, unitScale
    // 4, charSpacing 3, two units and letterSpacing 1, the pen moves 40 - 6 - 2 = 32.
    t_.penX += w - (t_.unitScale * p_.charSpacing) / 2 - (t_.unitScale * units * p_.letterSpacing) / 4 + e;
    if (!p_.draw) t_.RecordLineMetrics(p_.lineHeight);
    if (t_.choiceMode) t_.lineHeights.resize(std::max(g_CoreState.runtime.choice.count, 0), 0);
}

// Shifts a line by its share of the free width: with a widest line of 300 and this one 200 at
// scale 1, centred gives 50 and right-aligned 100. The widths come from a layout pass, so one has
// to run before drawing; a line without a width gets no shift.
double Engine::AlignmentOffset() const {
    const int line = t_.lineIndex;
    const int widthHere = line < static_cast<int>(t_.lineWidthsScaled.size()) ? t_.lineWidthsScaled[line]
                                                                              : t_.maxLineWidthScaled;
    return std::trunc(p_.sX * (t_.maxLineWidthScaled - widthHere) * p_.alignment * 0.5);
}

bool Engine::DrawGlyph(const std::string& chars, int handle) {
    const double X = AlignmentOffset() + p_.sX * t_.penX;
    // Lowers a small glyph on a tall line so that the bottoms agree: with lineFactor 2, line
    // height 30 and font size 20 it moves down by 2 * 10 / 2 = 10.
    const int halfLead = p_.lineFactor * (p_.lineHeight - t_.fontSize) / 2;  // whole units, as drawn
    const double Y = p_.sY * (t_.penY + halfLead);
    if (p_.angle == 0) {
        const double x = t_.originX + X;
        const double cullY = t_.originY + std::trunc(p_.sY * (t_.penY - t_.fontSize + p_.lineHeight));
        const double reachY = (std::trunc(t_.fontSize * p_.sY) + 2 * g_TileSize) * g_ScreenScale;
        const double reachX = (std::trunc(t_.fontSize * p_.sX) + 2 * g_TileSize) * g_ScreenScale;
        const int bottom = g_ScreenHeight / g_ScreenScale * g_ScreenScale,
                  right = g_ScreenWidth / g_ScreenScale * g_ScreenScale;
        // Returns true although nothing is drawn, because Character must still advance the pen for
        // the glyphs that follow. Turned text skips the test, since these bounds hold only for
        // upright text.
        if (cullY >= bottom || cullY <= -reachY || x <= -reachX || x >= right) return true;
    }
    // Only a glyph that would be drawn needs its font: one off the screen is passed over quietly.
    if (g_SoftMode == 0 && !IsFontHandleValid(handle)) {
        char message[512];
        std::snprintf(
            message, sizeof message,
            TranslateMessageUtf8(
                L"次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d"),
            chars.c_str(), t_.fontSize);
        ShowErrorBox(true, message, "", "");
        return false;
    }
    DrawText(X, Y, chars, handle);
    return true;
}

void Engine::DrawText(double X, double Y, const std::string& chars, int handle) {
    const uint32_t color = static_cast<uint32_t>(t_.ColorOrBlack(t_.colorIndex));
    const uint32_t edge = static_cast<uint32_t>(t_.ColorOrBlack(t_.edgeColorIndex));
    const uint32_t shadow = static_cast<uint32_t>(t_.ColorOrBlack(t_.shadowColorIndex));
    auto draw = [&](double dx, double dy, uint32_t c, uint32_t outline) {
        if (p_.angle != 0) {
            // Turns the glyph's place about the text origin, and the glyph itself by the same
            // angle, so the line stays straight: at a quarter turn, X 10 and Y 0 land 10 pixels
            // below the origin.
            const double ca = std::cos(p_.angle), sa = std::sin(p_.angle);
            return DrawStringRotated(std::trunc(t_.originX + ca * X - sa * Y) + dx,
                                     std::trunc(t_.originY + sa * X + ca * Y) + dy, 0, 0, p_.sX, p_.sY, p_.angle, chars,
                                     c, handle, outline);
        }
        if (p_.sX == 1.0 && p_.sY == 1.0)
            return DrawString(static_cast<int>(std::trunc(t_.originX + X)) + static_cast<int>(dx),
                              static_cast<int>(std::trunc(t_.originY + Y)) + static_cast<int>(dy), chars, c, handle,
                              outline);
        return DrawStringScaled(t_.originX + X + dx, t_.originY + Y + dy, p_.sX, p_.sY, chars, c, handle, outline);
    };
    // Drawn first so that the text covers it; the shadow value is also its offset to the right and
    // down.
    if (p_.shadow != 0) draw(p_.shadow, p_.shadow, shadow, shadow);
    if (draw(0, 0, color, edge) == -1) ShowErrorBox(true, "Can't Draw Message.", t_.text, chars);
}

void Engine::LineBreak() {
    t_.penX = p_.lineStartX;
    // In data up to version 2.02, breaks before the first placed item leave the pen's height
    // alone. Later data moves down even for an empty line, using the font size when no height is
    // set.
    if (p_.dataVersion > kDataVersion2_02 || p_.itemsPlaced > 0) {
        if (!t_.choiceMode && p_.lineHeight == 0 && p_.dataVersion > kDataVersion2_02) p_.lineHeight = t_.fontSize;
        t_.penY += (p_.lineHeight * t_.unitScale) / 2;
    }
    const int tile = std::min(OptionByte(0), 32);
    int gap;
    if (p_.gapOverride == kNoGapOverride) {
        const int g = OptionByte(t_.choiceMode ? 12 : 11);
        // The option is measured for a 32-pixel tile and shrinks with smaller ones: 8 on a
        // 16-pixel tile gives 4, and unitScale 4 makes that 8 pixels.
        gap = ((tile * g) / 32 * t_.unitScale) / 2;
    } else {
        gap = ((t_.unitScale * p_.gapOverride) / 2 * tile) / 32;
    }
    const size_t line = static_cast<size_t>(t_.lineIndex);
    if (t_.choiceMode && t_.lineHeights.size() < line + 1) t_.lineHeights.resize(line + 1, 0);
    // The gap is added only below a line that has a recorded height.
    if (line < t_.lineHeights.size() && t_.lineHeights[line] != 0) t_.penY += gap;
    ++t_.lineIndex;
    if (!t_.choiceMode) {
        p_.lineHeight = t_.fontSize;
        if (t_.lineHeights.size() < line + 2) t_.lineHeights.resize(line + 2, 0);
        // The layout pass gives the next line a starting height, so it has one even if nothing is
        // placed on it.
        if (!p_.draw) t_.lineHeights[line + 1] = (t_.unitScale * t_.fontSize) / 2;
    } else {
        p_.lineHeight = 0;
    }
}

namespace {
void RebuildColorTable(TextObject& t) {
    t.colorTable.clear();
    const int rows = g_DataState.systemDatabase.CountRows(12);
    for (int r = 0; r < rows; ++r) t.colorTable.push_back(ColorFromRow(r));
}
}  // namespace
}  // namespace text_engine

using text_engine::Engine;
using text_engine::PassState;

// Runs one pass over the whole text, either measuring it or drawing it. Pen, style and position
// start afresh because the codes are applied again from the beginning, while the reveal, wait and
// key-wait positions are kept, since they tell how far earlier passes got.
void TextObject::Process(bool draw, double angle, double scaleX, double scaleY) {
    if (text.empty()) return;
    if (text != lastText || workText.empty()) Restart();
    PassState p;
    p.draw = draw;
    p.dataVersion = g_GameInfo.DataVersion();
    p.angle = p.dataVersion >= kDataVersion2_30 ? angle : 0;
    const int pct = g_FontCache.fontResolutionPercent / 100;
    p.sX = scaleX * pct;
    p.sY = scaleY * pct;
    if (colorsDirty) {
        colorsDirty = false;
        text_engine::RebuildColorTable(*this);
    }
    position = 0;
    colorIndex = 0;
    faceSlot = 0;
    edgeWidth = 0;
    fontSize = ClampFontSize(g_CoreState.systemState.defaultFontSize);
    edgeColorIndex = shadowColorIndex = -1;
    g_FontCache.GetFontHandle(0, fontSize, GetFontThickness(), 0, -1);
    penX = penY = lineIndex = 0;
    uncountedBytes = 0;
    const bool doubleResolution = g_FontCache.fontResolutionPercent == 200;
    // At double resolution the fonts are requested at half the size and sX and sY are doubled to
    // match. Font size 20 at screen scale 2 is then 20 pixels drawn at twice the scale, instead of
    // 40 pixels drawn at scale 1.
    unitScale = 2 * g_ScreenScale / (doubleResolution ? 2 : 1);
    p.antiAlias = g_FontCache.defaultAntiAlias;
    p.letterSpacing =
        static_cast<int8_t>(text_engine::OptionByte(10));  // NOLINT(bugprone-signed-char-misuse): the spacing is signed
    p.lineFactor = (p.dataVersion <= kDataVersion2_02 ? 2 : 2 * g_ScreenScale) / (doubleResolution ? 2 : 1);
    p.shadow = g_CoreState.systemState.textEngineValue;
    Engine engine(*this, p);
    // A text of millions of characters takes seconds: a close ends the pass, and with it the game,
    // so the cut layout is never seen.
    LongWorkCheck mustStop;
    while (position < static_cast<int>(workText.size()))
        if (!engine.Step() || mustStop.MustStop()) break;
}
