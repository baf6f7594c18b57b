// Ruby: small annotation text in the ruby size and colour, spread or centred over its base text.
#include <algorithm>
#include <cmath>

#include "platform/graphics.h"
#include "data/game_info.h"
#include "screen/text_engine_pass.h"

namespace text_engine {
namespace {

constexpr int kRubyColorRow = 13;

// The next character of the text with a zero byte read as a backslash.
std::string NextCharacter(const std::string& s, int& position) {
    const int n = CharacterByteLength(s, position);
    std::string chars = s.substr(position, n);
    position += n;
    if (chars[0] == '\0') chars[0] = '\\';
    return chars;
}

}  // namespace

bool Engine::Ruby() {
    const std::string& s = t_.workText;
    const int end = static_cast<int>(s.size());
    p_.lineHeight = std::max(p_.lineHeight, t_.fontSize);
    if (!p_.draw) t_.RecordLineMetrics(p_.lineHeight);
    int size = 0;
    const int baseHandle = FontHandle(size);
    const int baseSize = t_.fontSize, color = t_.colorIndex;
    const bool revealedPerCharacter = p_.dataVersion >= kDataVersion2_30;
    if (revealedPerCharacter) t_.uncountedBytes += 3;
    const int startX = t_.penX;
    if (t_.position >= end) return true;
    const double A = AlignmentOffset();
    int baseBytes = 0;
    while (t_.position < end) {
        const int n = CharacterByteLength(s, t_.position);
        const std::string chars = NextCharacter(s, t_.position);
        if (p_.draw && revealedPerCharacter) {
            if (p_.instant) {
                t_.revealPos = std::max(t_.revealPos, static_cast<double>(t_.position - t_.uncountedBytes));
            } else if (t_.position >= static_cast<int64_t>(t_.revealPos) + t_.uncountedBytes) {
                // The rest of the base and the ruby wait for a later pass; the characters after
                // the cut are no plain text.
                t_.colorIndex = color;
                return false;
            }
        }
        baseBytes += n;
        if (chars == ",") break;
        if (p_.draw) DrawText(A + p_.sX * t_.penX, p_.sY * (t_.penY + p_.lineHeight - t_.fontSize), chars, baseHandle);
        const int advance = std::max(GetStringWidth(chars, baseHandle), 0) - (t_.unitScale * p_.charSpacing) / 2 -
                            (t_.unitScale * std::min(n, 2) * p_.letterSpacing) / 4;
        if (advance > 0) t_.penX += advance;
    }
    if (t_.position < end) {
        // The ruby size goes through the same clamp as every size the engine sets.
        t_.fontSize = ClampFontSize(t_.rubySize);
        const int rubyHandle = FontHandle(size);
        std::vector<std::string> characters;
        std::string ruby;
        int rubyBytes = 0;
        while (t_.position < end) {
            if (s[t_.position] == ']') {
                ++t_.position;
                break;
            }
            const int before = t_.position;
            characters.push_back(NextCharacter(s, t_.position));
            rubyBytes += t_.position - before;
            ruby += characters.back();
        }
        const int k = static_cast<int>(characters.size());
        const int r = GetStringWidth(ruby, rubyHandle);
        const int b = t_.penX - startX;
        t_.colorIndex = kRubyColorRow;
        if (p_.draw && k > 0) {
            const int rubyLift = t_.fontSize * t_.unitScale / 2;  // whole units, as drawn
            const double Y = p_.sY * (t_.penY + p_.lineHeight - rubyLift - baseSize);
            if (b >= r) {
                for (int i = 0; i < k; ++i) {
                    const int c = GetStringWidth(characters[i], rubyHandle);
                    const int slot = static_cast<int>(std::trunc(static_cast<double>(i) / k * b));
                    const int centring = (b / k - c) / 2;  // whole units, as drawn
                    DrawText(A + p_.sX * (slot + startX + centring), Y, characters[i], rubyHandle);
                }
            } else {
                const int left = (t_.penX + startX) / 2 - r / 2;  // whole units, as drawn
                DrawText(A + p_.sX * left, Y, ruby, rubyHandle);
            }
        }
        if (revealedPerCharacter) {
            t_.uncountedBytes += rubyBytes + 1;
        } else if (p_.draw) {
            t_.revealPos = std::max(t_.revealPos, static_cast<double>(t_.position - baseBytes));
            t_.uncountedBytes -= baseBytes;
        }
    }
    t_.colorIndex = color;
    t_.fontSize = baseSize;
    ++p_.itemsPlaced;
    if (!p_.draw) t_.RecordLineMetrics(p_.lineHeight);
    return true;
}

}  // namespace text_engine
