// The effect command's effects on one picture: how each code starts an effect, how the frame
// update advances them, and what they add to the picture's draw.
#include "screen/picture_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/process_settings.h"
#include "core/tween.h"

namespace {

// The numbers are the command's own codes, so they must not be renumbered. Code 9 has no name and
// appears as kCellsOnce + 1; kReset lies inside the filter range and has to be kept apart from it.
enum EffectCode {
    kFlash = 0,
    kTint = 1,
    kOffset = 2,
    kSwing = 3,
    kPointZoom = 4,
    kPulse2Twice = 5,
    kPulse2Once = 6,
    kZoomPulse = 7,
    kCellsOnce = 8,
    kCellsBackAndForth = 10,
    kOrbit = 11,
    kZoomFactor = 12,
    kAngleOffset = 13,
    kOpacityOffset = 14,
    kPulse = 17,
    kMovieSpeed = 18,
    kMovieVolume = 20,
    kFirstFilter = 21,
    kLastFilter = 26,
    kReset = 25,
    kRemoveFilters = 27
};

// The point tween holds x, y and scale in that order; this is the index of the scale.
constexpr size_t kPointScale = 2;

// Unpacks what EffectColor packed: k of 0 is red in the high byte, 1 green, 2 blue. 0x64C800 gives
// 100, 200 and 0.
int Channel(int packed, int k) { return (packed >> (16 - 8 * k)) & 255; }

// One channel of the tint as it shows now.
int TintNow(const Tween<int>& tint, int k) {
    return TweenNow(Channel(tint.target[0], k), Channel(tint.start[0], k), tint.remaining, tint.total);
}

// One channel from an argument: -200 removes it, 0 keeps it, 200 doubles it.
int EffectColor(int r, int g, int b) {
    // The result is a percentage from 0 to 200 that fits in one byte, with 100 as neutral: an
    // argument of 100 becomes 150.
    auto channel = [](int a) { return std::clamp(a / 2 + 100, 0, 200); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

void CountDown(int& v) {
    if (v > 0) --v;
}

// Moves the cell animation on when its countdown runs out. cellFrames is both the length of a step
// and the on switch: below 1, the picture's own pattern shows.
void AdvanceCells(PictureEffects& e, int& patternTarget) {
    if (e.cellFrames < 1 || --e.cellCountdown != 0) return;
    // The subtraction is done in 64 bits because the difference of two ints may not fit in an int.
    // Only its sign is used, so cells can run backwards as well as forwards.
    const long long span = static_cast<long long>(e.cellLast) - e.cellFirst;
    const int step = span == 0 ? 0 : (span > 0 ? 1 : -1);
    e.cellCountdown = e.cellFrames;
    switch (e.cellMode) {
        case 0:
            // The last cell is held for a full step before the effect switches off. Each step also
            // writes patternTarget, so the picture stays on the cell it reached once the override
            // is gone.
            if (e.cellOverride == e.cellLast) {
                e.cellFrames = 0;
            } else {
                e.cellOverride += step;
                patternTarget = e.cellOverride;
            }
            break;
        case 1: e.cellOverride = e.cellOverride == e.cellLast ? e.cellFirst : e.cellOverride + step; break;
        case 2:
            // The turn steps away at once, so the end cell is not shown for two steps: cells 1 to
            // 3 run 1, 2, 3, 2, 1, 2. Mode -2 is the way back.
            if (e.cellOverride == e.cellLast) {
                e.cellMode = -2;
                e.cellOverride -= step;
            } else {
                e.cellOverride += step;
            }
            break;
        case -2:
            if (e.cellOverride == e.cellFirst) {
                e.cellMode = 2;
                e.cellOverride += step;
            } else {
                e.cellOverride -= step;
            }
            break;
        default: break;
    }
}

// A channel's brightness term of the colour effects, in double arithmetic, per effect.
double ColorTerm(int percent, double factor) { return (percent - 100) * 2.55 * factor; }

}  // namespace

// Starts or retargets one effect; AdvanceEffects then moves it on and PictureEffectScope turns its
// state into changes to the draw. The meaning of a1 to a3 depends on the code, and unknown codes
// do nothing.
void Game_Picture::ApplyEffect(int code, int a1, int a2, int a3, int time) {
    // Times of 2 and up are converted to update steps, so 60 with a divider of 2 becomes 30.
    // Smaller values pass through unchanged.
    const int frames = time >= 2 ? time / std::max(g_UpdateDivider, 1) : time;
    PictureEffects& e = effects;
    switch (code) {
        case kFlash:
            e.flashColor = EffectColor(a1, a2, a3);
            e.flashTotal = e.flashRemaining = frames;
            break;
        case kTint: {
            int start = 0;
            // The colour showing now is mixed channel by channel before Retarget changes the
            // tween, then stored as the new start. Interpolating the packed number as a whole
            // would let one channel spill into the next.
            for (int k = 0; k < 3; ++k) start |= std::clamp(TintNow(e.tint, k), 0, 200) << (16 - 8 * k);
            e.tint.Retarget({EffectColor(a1, a2, a3)}, frames);
            e.tint.start[0] = start;
            break;
        }
        case kOffset: e.offset.Retarget({a1, a2}, frames); break;
        case kSwing:
            e.swingX = a1;
            e.swingY = a2;
            e.swingCount = a3;
            // At least 1, since the swing divides by it. The phase runs from twice this value down
            // to zero, out and back.
            e.swingHalfPeriod = std::max(frames, 1);
            e.swingPhase = 2 * e.swingHalfPeriod;
            break;
        case kPointZoom: {
            // From no zoom the point starts where it is asked for, not where the last one was.
            const bool unzoomed = e.point.Now(kPointScale) == 100;
            // The test for no zoom has to be made before this call, which changes the tween it
            // reads.
            e.point.Retarget({a1, a2, a3}, frames);
            if (unzoomed) e.point.start[0] = a1, e.point.start[1] = a2;
            break;
        }
        case kPulse2Twice:
        case kPulse2Once:
            e.pulse2Color = EffectColor(a1, a2, a3);
            e.pulse2Period = frames;
            e.pulse2Counter = 0;
            // Mode 0 fades out and back in over two periods; mode 1 fades out over one period and
            // jumps back to full. Both repeat until replaced or reset.
            e.pulse2Mode = code == kPulse2Twice ? 0 : 1;
            break;
        case kZoomPulse:
            e.zoomPulseX = a1;
            e.zoomPulseY = a2;
            e.zoomPulsePause = a3;
            e.zoomPulsePeriod = frames;
            // The first 2 * frames steps are the pulse; the counter then goes on below zero for
            // the pause.
            e.zoomPulseCounter = 2 * frames;
            break;
        case kCellsOnce:
        case kCellsOnce + 1:
        case kCellsBackAndForth:
            e.cellFirst = a1;
            e.cellLast = a2;
            e.cellFrames = e.cellCountdown = frames;
            e.cellOverride = a1;
            // Codes 8, 9 and 10 become modes 0, 1 and 2: play once, loop, and back and forth.
            e.cellMode = code - kCellsOnce;
            break;
        case kOrbit: e.orbit.Retarget({a1, a2}, frames); break;
        case kZoomFactor: e.zoomFactor.Retarget({a1, a2}, frames); break;
        case kAngleOffset: e.angleOffset.Retarget({a1}, frames); break;
        case kOpacityOffset: e.opacityOffset.Retarget({a1}, frames); break;
        case kPulse:
            e.pulseColor = EffectColor(a1, a2, a3);
            e.pulsePeriod = e.pulseCounter = frames;
            break;
        case kReset:
            effects = PictureEffects();
            // The switches live on the picture, not in effects, so replacing the effects does not
            // clear them.
            zoomFactorSwitch = angleOpacitySwitch = orbitSwitch = 0;
            break;
        case kRemoveFilters: RemoveFiltersAndRecut(); break;
        default:
            if (code >= kMovieSpeed && code <= kMovieVolume) {
                ApplyMovieEffect(code, a1);
            } else if (code >= kFirstFilter && code <= kLastFilter && code != kReset) {
                // Filters are numbered from the first filter code, so 21 becomes 0 and 26 becomes
                // 5; 4 is never passed, as its code is the reset.
                AddPictureFilter({code - kFirstFilter, a1, a2, a3, frames});
            }
            break;
    }
}

// Moves each effect on by one frame and recomputes the three switches that tell PictureEffectScope
// which groups to apply. Apart from the pattern, which a play-once animation changes, the
// picture's own place and look are not touched here.
void Game_Picture::AdvanceEffects() {
    PictureEffects& e = effects;
    CountDown(e.flashRemaining);
    CountDown(e.pulseCounter);
    // These two keep their starts when they end.
    e.tint.CountDown();
    e.offset.CountDown();
    if (e.swingCount > 0) {
        CountDown(e.swingPhase);
        if (e.swingPhase < 1) {
            // From 100000 up the count alternates between two values: the swing never ends.
            if (e.swingCount >= 100000 && e.swingCount % 2 == 0) e.swingCount += 2;
            // The count's parity gives the direction, so each round swings the other way, and 3
            // goes 2, 1, 0 and stops. An endless 100000 is raised to 100002, drops to 100001 here,
            // and returns to 100000 next time.
            --e.swingCount;
            e.swingPhase = 2 * e.swingHalfPeriod;
        }
    }
    // The point keeps its start; only the scale settles.
    if (e.point.CountDown()) e.point.start[kPointScale] = e.point.target[kPointScale];
    if (e.pulse2Period > 0 && (e.pulse2Mode == 0 || e.pulse2Mode == 1)) {
        const long long period = e.pulse2Mode == 0 ? 2LL * e.pulse2Period : e.pulse2Period;
        // The counter wraps to zero at the end of its cycle: with a period of 10 it runs 0 to 19
        // in mode 0 and 0 to 9 in mode 1.
        e.pulse2Counter = static_cast<int>((e.pulse2Counter + 1LL) % period);
    }
    if (e.zoomPulsePeriod > 0) {
        --e.zoomPulseCounter;
        // With a period of 10 and a pause of 5 the counter falls from 20 to -4 and starts again at
        // 20, a cycle of 25 frames.
        if (e.zoomPulseCounter <= -static_cast<long long>(e.zoomPulsePause)) e.zoomPulseCounter = 2 * e.zoomPulsePeriod;
    }
    AdvanceCells(e, patternTarget);
    orbitSwitch = 1;
    // Off only when the tween has ended at a zero radius; a finished orbit with a radius keeps
    // displacing the picture.
    if (e.orbit.remaining < 1 && e.orbit.target[0] == 0 && e.orbit.target[1] == 0) {
        orbitSwitch = 0;
    } else {
        e.orbit.Step();
    }
    zoomFactorSwitch = 1;
    // The neutral value is 100 percent on both axes, not zero.
    if (e.zoomFactor.remaining < 1 && e.zoomFactor.target[0] == 100 && e.zoomFactor.target[1] == 100) {
        zoomFactorSwitch = 0;
    } else {
        e.zoomFactor.Step();
    }
    angleOpacitySwitch = 1;
    e.angleOffset.Step();
    e.opacityOffset.Step();
    // These two share a switch, so it goes off only when both have ended at zero. They step before
    // the test, while orbit and zoom factor are tested before stepping.
    if (e.angleOffset.remaining == 0 && e.opacityOffset.remaining == 0 && e.angleOffset.target[0] == 0 &&
        e.opacityOffset.target[0] == 0)
        angleOpacitySwitch = 0;
}

// Saves the picture's fields, then works the effects into them. The order counts: the zoom factor
// multiplies before the pulse adds, and the orbit comes last because it reads the changed zoom and
// angle. Colour, offset and point zoom stay in the scope for Place to use.
PictureEffectScope::PictureEffectScope(Game_Picture& p) : picture_(p), saved_(p) {
    const PictureEffects& e = p.effects;
    for (int k = 0; k < 3; ++k) {
        double o = 0;
        // Fades in step with the time left: a channel at 200 percent starts near 510 and is near
        // 255 halfway. Each effect's sum is truncated before the next is added, so merging the
        // terms could change the result by one.
        if (e.flashRemaining > 0)
            o = std::trunc(o + ColorTerm(Channel(e.flashColor, k), 2.0 * e.flashRemaining / std::max(e.flashTotal, 1)));
        // The pulse rises to full at its middle and falls again: with period 20 the factor is 0 at
        // counter 20, 1 at 10 and 0 at 0. A period of 1 gives a half of zero, which the test below
        // keeps from being a divisor.
        const int half = e.pulsePeriod / 2;
        if (e.pulseCounter > 0 && half > 0)
            o = std::trunc(o +
                           ColorTerm(Channel(e.pulseColor, k), double(half - std::abs(e.pulseCounter - half)) / half));
        o = std::trunc(o + ColorTerm(TintNow(e.tint, k), 2.0));
        if (e.pulse2Period > 0) {
            const double p2 = e.pulse2Period;
            if (e.pulse2Mode == 0)
                o = std::trunc(o + ColorTerm(Channel(e.pulse2Color, k), 2.0 * std::abs(e.pulse2Counter - p2) / p2));
            if (e.pulse2Mode == 1)
                o = std::trunc(o + ColorTerm(Channel(e.pulse2Color, k), 2.0 * (p2 - e.pulse2Counter) / p2));
        }
        colorOffset[k] = static_cast<int>(o);
    }
    offsetX = e.offset.Now(0);
    offsetY = e.offset.Now(1);
    if (e.swingCount > 0) {
        const long long sign = e.swingCount % 2 ? 1 : -1, h = e.swingHalfPeriod, k = e.swingPhase;
        // A triangle from 0 to the full distance and back. With a half period of 10 and a distance
        // of 40, phases 20, 15, 10, 5 and 0 give 0, 20, 40, 20 and 0; an even count reverses the
        // sign.
        auto swing = [&](long long a) { return sign * (k < h ? k * a / h : a - (k - h) * a / h); };
        offsetX += static_cast<int>(swing(e.swingX));
        offsetY += static_cast<int>(swing(e.swingY));
    }
    if (e.point.target[kPointScale] != 100 || e.point.start[kPointScale] != 100) {
        pointX = e.point.Now(0);
        pointY = e.point.Now(1);
        scale = e.point.Now(kPointScale);
    }

    // Both ends of the zoom tween get the same factor, so the running tween is scaled as a whole:
    // 200 on a zoom of 150 gives 300.
    if (p.zoomFactorSwitch) {
        const double mx = e.zoomFactor.Now(0), my = e.zoomFactor.Now(1);
        p.zoomXTarget = mx * p.zoomXTarget / 100;
        p.zoomXStart = mx * p.zoomXStart / 100;
        p.zoomYTarget = my * p.zoomYTarget / 100;
        p.zoomYStart = my * p.zoomYStart / 100;
    }
    if (e.zoomPulsePeriod != 0 && e.zoomPulseCounter >= 0) {
        // f climbs from 0 to the period and back. With period 10, pulse 30 and counter 15, f is 5
        // and 15 is added, so a zoom of 100 shows as 115. The pause, where the counter is
        // negative, skips the block.
        const long long period = e.zoomPulsePeriod, f = period - std::llabs(e.zoomPulseCounter - period);
        const long long pulseX = e.zoomPulseX * f / period, pulseY = e.zoomPulseY * f / period;  // whole percents
        const double ax = static_cast<double>(pulseX), ay = static_cast<double>(pulseY);
        p.zoomXTarget += ax;
        p.zoomXStart += ax;
        p.zoomYTarget += ay;
        p.zoomYStart += ay;
    }
    if (p.angleOpacitySwitch) {
        const int da = e.angleOffset.Now(), dop = e.opacityOffset.Now();
        // The same amount on start and target shifts the tween without changing its speed.
        p.angleTarget += da;
        p.angleStart += da;
        p.opacityTarget += dop;
        p.opacityStart += dop;
    }
    if (p.orbitSwitch) {
        const int r = std::max(p.remaining, 0), t = std::max(p.total, 1);
        const double a = TweenNow(p.angleTarget, p.angleStart, r, t) * 3.1415926535 / 1800;
        const double zx = TweenExactNow(p.zoomXTarget, p.zoomXStart, r, t),
                     zy = TweenExactNow(p.zoomYTarget, p.zoomYStart, r, t);
        const double rx = e.orbit.Now(0), ry = e.orbit.Now(1);
        // The radius turns with the picture and grows with its zoom: 50 across at zoom 200 and
        // angle 900 moves the picture 100 down. The shift is cut to whole pixels.
        const double dx = std::trunc((rx * zx * std::cos(a) - ry * zy * std::sin(a)) / 100);
        const double dy = std::trunc((rx * zx * std::sin(a) + ry * zy * std::cos(a)) / 100);
        p.xTarget += dx;
        p.xStart += dx;
        p.yTarget += dy;
        p.yStart += dy;
        // Four-corner pictures are placed from their corners alone, so the orbit has to move those
        // too.
        for (int k = 0; k < 4; ++k) {
            p.cornerXTarget[k] += dx;
            p.cornerXStart[k] += dx;
            p.cornerYTarget[k] += dy;
            p.cornerYStart[k] += dy;
        }
    }
}

// Puts back every field the constructor may have changed, so effects do not build up from frame to
// frame. An effect that alters another field needs it added to Saved, its constructor and this
// list. Results Place stores meanwhile, such as shownBox, are not in the list and survive.
PictureEffectScope::~PictureEffectScope() {
    picture_.xTarget = saved_.xTarget, picture_.xStart = saved_.xStart;
    picture_.yTarget = saved_.yTarget, picture_.yStart = saved_.yStart;
    picture_.zoomXTarget = saved_.zoomXTarget, picture_.zoomXStart = saved_.zoomXStart;
    picture_.zoomYTarget = saved_.zoomYTarget, picture_.zoomYStart = saved_.zoomYStart;
    picture_.angleTarget = saved_.angleTarget, picture_.angleStart = saved_.angleStart;
    picture_.opacityTarget = saved_.opacityTarget, picture_.opacityStart = saved_.opacityStart;
    std::copy(std::begin(saved_.cornerXTarget), std::end(saved_.cornerXTarget), picture_.cornerXTarget);
    std::copy(std::begin(saved_.cornerXStart), std::end(saved_.cornerXStart), picture_.cornerXStart);
    std::copy(std::begin(saved_.cornerYTarget), std::end(saved_.cornerYTarget), picture_.cornerYTarget);
    std::copy(std::begin(saved_.cornerYStart), std::end(saved_.cornerYStart), picture_.cornerYStart);
}

// Copies just the fields the effects alter, and has to run before the scope changes the first of
// them.
PictureEffectScope::Saved::Saved(const Game_Picture& p)
    : xTarget(p.xTarget),
      xStart(p.xStart),
      yTarget(p.yTarget),
      yStart(p.yStart),
      zoomXTarget(p.zoomXTarget),
      zoomXStart(p.zoomXStart),
      zoomYTarget(p.zoomYTarget),
      zoomYStart(p.zoomYStart),
      angleTarget(p.angleTarget),
      angleStart(p.angleStart),
      opacityTarget(p.opacityTarget),
      opacityStart(p.opacityStart) {
    std::copy(std::begin(p.cornerXTarget), std::end(p.cornerXTarget), cornerXTarget);
    std::copy(std::begin(p.cornerXStart), std::end(p.cornerXStart), cornerXStart);
    std::copy(std::begin(p.cornerYTarget), std::end(p.cornerYTarget), cornerYTarget);
    std::copy(std::begin(p.cornerYStart), std::end(p.cornerYStart), cornerYStart);
}
