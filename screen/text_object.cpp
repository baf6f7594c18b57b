// The text record: construction, restart, measuring, line bookkeeping, colours and size clamp.
#include "screen/text_object.h"

#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"

namespace {
// A reveal position never runs past this many units, so the arithmetic stays exact.
constexpr double kRevealCap = 50000000.0;

// The speed token's header: code 12 with L = 6.
constexpr char kSpeedHeader[] = {'\x01', '\x06', '\x0C'};
}  // namespace

// The ruby size is taken over as it stands here; Restart reads the same system value again and
// clamps it.
TextObject::TextObject() : rubySize(g_CoreState.systemState.textObjectValue) {}

void TextObject::TakeExecutionPoint() {
    errorMapEvent = g_CoreState.runningMapEventId;
    errorCommonEvent = g_CoreState.runningCommonEventId;
    errorLine = g_CoreState.runningLine;
}

void TextObject::Restart() {
    if (&lastText != &text) lastText = text;
    lineWidths.clear();
    lineTops.clear();
    lineHeights.clear();
    maxLineWidth = maxLineWidthScaled = 0;
    if (!showAll) {
        prevRevealPos = 0;
        // prevRevealPos is cleared along with it, so the first AdvanceReveal starts from nothing.
        revealPos = 0;
    } else {
        // A million counted units lie past the end of any shorter text, so such a text counts as
        // revealed from its first draw.
        revealPos = 1000000;
    }
    workText = text;
    waitStopPos = waitFrames = keyWaitPos = uncountedBytes = 0;
    keyWaitActive = autoClose = false;
    // The first reveal step must not run past the first speed change.
    size_t p = workText.find(std::string_view(kSpeedHeader, 3));
    if (p != std::string::npos) {
        const int frameStep = std::max(g_UpdateDivider, 1);
        // AdvanceReveal moves frameStep * revealSpeed / 30 units, so this limit keeps one step
        // within p + 1. With the header at byte 3 and a divider of 1, the default 240 drops to
        // 120, a step of 4 units instead of 8.
        revealSpeed = std::max(1.0, std::min(revealSpeed, static_cast<double>(p + 1) * 30 / frameStep));
    }
    // A ruby size from a system value goes through the same clamp as every other size.
    rubySize = ClampFontSize(g_CoreState.systemState.textObjectValue);
}

void TextObject::Measure(int& width, int& height) {
    // The layout pass fills the line vectors read below, so measuring also overwrites the lines of
    // the previous pass.
    Process(false, 0, 1.0, 1.0);
    width = height = 0;
    for (int w : lineWidths) width = std::max(width, w);
    for (size_t i = 0; i < lineTops.size(); ++i)
        height = std::max(height, lineTops[i] + (i < lineHeights.size() ? lineHeights[i] : 0));
}

int TextObject::ColorOrBlack(int index) const {
    return index >= 0 && index < static_cast<int>(colorTable.size()) ? colorTable[index] : 0;
}

// Runs repeatedly while a line is laid out: widths only grow, while top and height take the latest
// values. With a unitScale of 4, a penX of 100 is stored as width 50 and scaled width 100.
void TextObject::RecordLineMetrics(int height) {
    const size_t need = static_cast<size_t>(lineIndex) + 1;
    for (auto* v : {&lineWidths, &lineTops, &lineHeights, &lineWidthsScaled})
        if (v->size() < need) v->resize(need, 0);
    const int scale = std::max(unitScale, 1);
    const int w = penX * 2 / scale;
    if (lineWidths[lineIndex] < w) {
        lineWidths[lineIndex] = w;
        lineWidthsScaled[lineIndex] = penX;
        maxLineWidth = std::max(maxLineWidth, w);
        maxLineWidthScaled = std::max(maxLineWidthScaled, penX);
    }
    lineTops[lineIndex] = penY * 2 / scale;
    lineHeights[lineIndex] = height;
}

// The cast drops the fraction, so a partly counted unit does not count as revealed yet.
bool TextObject::FullyRevealed() const {
    return static_cast<double>(static_cast<int64_t>(revealPos)) + uncountedBytes >=
           static_cast<double>(workText.size());
}

void TextObject::AdvanceReveal() {
    prevRevealPos = revealPos;
    const int frameStep = std::max(g_UpdateDivider, 1);
    if (!keyWaitActive && waitFrames <= 0) revealPos = std::min(kRevealCap, revealPos + frameStep * revealSpeed / 30);
    // Counted down after the test above, so the update in which a wait runs out still reveals
    // nothing.
    if (waitFrames >= 1) waitFrames -= frameStep;
}

// The data version sets the range first, then listed sizes are replaced on the older platforms,
// and the upper limit comes last. A request of 100 gives 64 at a screen scale of 2 and stays 100
// at 1; at scale 1 a request of 3 becomes 7 with old data and 4 with newer.
int ClampFontSize(int s) {
    const bool oldData = g_GameInfo.DataVersion() < kDataVersion2_20;
    const bool notNt = g_CoreState.runtime.osPlatformId < 2;
    if (g_ScreenScale >= 2) {
        if (oldData) s = std::min(s, 80);
        s = std::max(s, 2);
        if (notNt) {
            static const int from[] = {4, 5, 9, 11, 13}, to[] = {3, 6, 8, 10, 12};
            for (int i = 0; i < 5; ++i)
                if (s == from[i]) {
                    s = to[i];
                    break;
                }
        }
        return std::min(s, 128 / g_ScreenScale);
    }
    s = oldData ? std::max(std::min(s, 128), 7) : std::max(s, 4);
    if (notNt) {
        static const int from[] = {8, 10, 11, 13, 18, 22, 26}, to[] = {7, 9, 9, 12, 17, 21, 25};
        for (int i = 0; i < 7; ++i)
            if (s == from[i]) {
                s = to[i];
                break;
            }
    }
    return std::min(s, 128);
}

int GetFontThickness() { return std::clamp(g_CoreState.systemState.fontThickness, 1, 10); }

int CharacterByteLength(const std::string& text, int position) {
    const auto b = static_cast<unsigned char>(text[position]);
    // The lead byte alone decides: 0xE3 gives 3, or 2 when only two bytes are left. A stray
    // continuation byte counts as one, so a walk over damaged text still moves on.
    int n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return std::max(1, std::min(n, static_cast<int>(text.size()) - position));
}
