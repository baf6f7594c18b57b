// The effect command's effects on one picture: how each code starts an effect, how the frame
// update advances them, and what they add to the picture's draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/process_settings.h"
#include "screen/picture_effect.h"

namespace {

enum EffectCode {
    kFlash = 0, kTint = 1, kOffset = 2, kSwing = 3, kPointZoom = 4, kPulse2Twice = 5, kPulse2Once = 6,
    kZoomPulse = 7, kCellsOnce = 8, kCellsBackAndForth = 10, kOrbit = 11, kZoomFactor = 12,
    kAngleOffset = 13, kOpacityOffset = 14, kPulse = 17, kMovieSpeed = 18, kMovieVolume = 20,
    kFirstFilter = 21, kLastFilter = 26, kReset = 25, kRemoveFilters = 27
};

// The value of a running change now, in whole numbers: target - trunc((target - start) x n / T).
int Now(int target, int start, int remaining, int total) {
    long long n = std::max(remaining, 0), t = std::max(total, 1);
    return static_cast<int>(target - (static_cast<long long>(target) - start) * n / t);
}

int Channel(int packed, int k) { return (packed >> (16 - 8 * k)) & 255; }

// One channel from an argument: -200 removes it, 0 keeps it, 200 doubles it.
int EffectColor(int r, int g, int b) {
    auto channel = [](int a) { return std::clamp(a / 2 + 100, 0, 200); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

void CountDown(int& v) {
    if (v > 0) --v;
}

// Counts a change down; when it ends its starts become its targets.
void CountDownChange(int& remaining, std::initializer_list<std::pair<int*, int>> startsAndTargets) {
    if (remaining <= 0) return;
    if (--remaining == 0)
        for (const auto& [start, target] : startsAndTargets) *start = target;
}

void AdvanceCells(PictureEffects& e, int& patternTarget) {
    if (e.cellFrames < 1 || --e.cellCountdown != 0) return;
    const long long span = static_cast<long long>(e.cellLast) - e.cellFirst;
    const int step = span == 0 ? 0 : (span > 0 ? 1 : -1);
    e.cellCountdown = e.cellFrames;
    switch (e.cellMode) {
        case 0:
            if (e.cellOverride == e.cellLast) {
                e.cellFrames = 0;
            } else {
                e.cellOverride += step;
                patternTarget = e.cellOverride;
            }
            break;
        case 1: e.cellOverride = e.cellOverride == e.cellLast ? e.cellFirst : e.cellOverride + step; break;
        case 2:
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

void Game_Picture::ApplyEffect(int code, int a1, int a2, int a3, int time) {
    const int frames = time >= 2 ? time / std::max(UpdateDivider, 1) : time;
    PictureEffects& e = effects;
    switch (code) {
        case kFlash:
            e.flashColor = EffectColor(a1, a2, a3);
            e.flashTotal = e.flashRemaining = frames;
            break;
        case kTint: {
            int start = 0;
            for (int k = 0; k < 3; ++k) {
                int now = Now(Channel(e.tintTarget, k), Channel(e.tintStart, k), e.tintRemaining, e.tintTotal);
                start |= std::clamp(now, 0, 200) << (16 - 8 * k);
            }
            e.tintStart = start;
            e.tintTarget = EffectColor(a1, a2, a3);
            e.tintTotal = e.tintRemaining = frames;
            break;
        }
        case kOffset:
            e.offsetXStart = Now(e.offsetXTarget, e.offsetXStart, e.offsetRemaining, e.offsetTotal);
            e.offsetYStart = Now(e.offsetYTarget, e.offsetYStart, e.offsetRemaining, e.offsetTotal);
            e.offsetXTarget = a1;
            e.offsetYTarget = a2;
            e.offsetTotal = e.offsetRemaining = frames;
            break;
        case kSwing:
            e.swingX = a1;
            e.swingY = a2;
            e.swingCount = a3;
            e.swingHalfPeriod = std::max(frames, 1);
            e.swingPhase = 2 * e.swingHalfPeriod;
            break;
        case kPointZoom: {
            const int scale = Now(e.pointScaleTarget, e.pointScaleStart, e.pointRemaining, e.pointTotal);
            if (scale == 100) {
                e.pointXStart = a1;
                e.pointYStart = a2;
            } else {
                e.pointXStart = Now(e.pointXTarget, e.pointXStart, e.pointRemaining, e.pointTotal);
                e.pointYStart = Now(e.pointYTarget, e.pointYStart, e.pointRemaining, e.pointTotal);
            }
            e.pointScaleStart = scale;
            e.pointXTarget = a1;
            e.pointYTarget = a2;
            e.pointScaleTarget = a3;
            e.pointTotal = e.pointRemaining = frames;
            break;
        }
        case kPulse2Twice:
        case kPulse2Once:
            e.pulse2Color = EffectColor(a1, a2, a3);
            e.pulse2Period = frames;
            e.pulse2Counter = 0;
            e.pulse2Mode = code == kPulse2Twice ? 0 : 1;
            break;
        case kZoomPulse:
            e.zoomPulseX = a1;
            e.zoomPulseY = a2;
            e.zoomPulsePause = a3;
            e.zoomPulsePeriod = frames;
            e.zoomPulseCounter = 2 * frames;
            break;
        case kCellsOnce:
        case kCellsOnce + 1:
        case kCellsBackAndForth:
            e.cellFirst = a1;
            e.cellLast = a2;
            e.cellFrames = e.cellCountdown = frames;
            e.cellOverride = a1;
            e.cellMode = code - kCellsOnce;
            break;
        case kOrbit:
            e.orbitXStart = Now(e.orbitXTarget, e.orbitXStart, e.orbitRemaining, e.orbitTotal);
            e.orbitYStart = Now(e.orbitYTarget, e.orbitYStart, e.orbitRemaining, e.orbitTotal);
            e.orbitXTarget = a1;
            e.orbitYTarget = a2;
            e.orbitTotal = e.orbitRemaining = frames;
            break;
        case kZoomFactor:
            e.zoomFactorXStart = Now(e.zoomFactorXTarget, e.zoomFactorXStart, e.zoomFactorRemaining, e.zoomFactorTotal);
            e.zoomFactorYStart = Now(e.zoomFactorYTarget, e.zoomFactorYStart, e.zoomFactorRemaining, e.zoomFactorTotal);
            e.zoomFactorXTarget = a1;
            e.zoomFactorYTarget = a2;
            e.zoomFactorTotal = e.zoomFactorRemaining = frames;
            break;
        case kAngleOffset:
            e.angleOffsetStart = Now(e.angleOffsetTarget, e.angleOffsetStart, e.angleOffsetRemaining, e.angleOffsetTotal);
            e.angleOffsetTarget = a1;
            e.angleOffsetTotal = e.angleOffsetRemaining = frames;
            break;
        case kOpacityOffset:
            e.opacityOffsetStart =
                Now(e.opacityOffsetTarget, e.opacityOffsetStart, e.opacityOffsetRemaining, e.opacityOffsetTotal);
            e.opacityOffsetTarget = a1;
            e.opacityOffsetTotal = e.opacityOffsetRemaining = frames;
            break;
        case kPulse:
            e.pulseColor = EffectColor(a1, a2, a3);
            e.pulsePeriod = e.pulseCounter = frames;
            break;
        case kReset:
            effects = PictureEffects();
            zoomFactorSwitch = angleOpacitySwitch = orbitSwitch = 0;
            break;
        case kRemoveFilters: RemoveFiltersAndRecut(); break;
        default:
            if (code >= kMovieSpeed && code <= kMovieVolume) {
                ApplyMovieEffect(code, a1);
            } else if (code >= kFirstFilter && code <= kLastFilter && code != kReset) {
                AddPictureFilter({code - kFirstFilter, a1, a2, a3, frames});
            }
            break;
    }
}

void Game_Picture::AdvanceEffects() {
    PictureEffects& e = effects;
    CountDown(e.flashRemaining);
    CountDown(e.pulseCounter);
    CountDown(e.tintRemaining);
    CountDown(e.offsetRemaining);
    if (e.swingCount > 0) {
        CountDown(e.swingPhase);
        if (e.swingPhase < 1) {
            // From 100000 up the count alternates between two values: the swing never ends.
            if (e.swingCount >= 100000 && e.swingCount % 2 == 0) e.swingCount += 2;
            --e.swingCount;
            e.swingPhase = 2 * e.swingHalfPeriod;
        }
    }
    CountDownChange(e.pointRemaining, {{&e.pointScaleStart, e.pointScaleTarget}});
    if (e.pulse2Period > 0 && (e.pulse2Mode == 0 || e.pulse2Mode == 1)) {
        const long long period = e.pulse2Mode == 0 ? 2LL * e.pulse2Period : e.pulse2Period;
        e.pulse2Counter = static_cast<int>((e.pulse2Counter + 1LL) % period);
    }
    if (e.zoomPulsePeriod > 0) {
        --e.zoomPulseCounter;
        if (e.zoomPulseCounter <= -static_cast<long long>(e.zoomPulsePause)) e.zoomPulseCounter = 2 * e.zoomPulsePeriod;
    }
    AdvanceCells(e, patternTarget);
    orbitSwitch = 1;
    if (e.orbitRemaining < 1 && e.orbitXTarget == 0 && e.orbitYTarget == 0) {
        orbitSwitch = 0;
    } else {
        CountDownChange(e.orbitRemaining, {{&e.orbitXStart, e.orbitXTarget}, {&e.orbitYStart, e.orbitYTarget}});
    }
    zoomFactorSwitch = 1;
    if (e.zoomFactorRemaining < 1 && e.zoomFactorXTarget == 100 && e.zoomFactorYTarget == 100) {
        zoomFactorSwitch = 0;
    } else {
        CountDownChange(e.zoomFactorRemaining,
                        {{&e.zoomFactorXStart, e.zoomFactorXTarget}, {&e.zoomFactorYStart, e.zoomFactorYTarget}});
    }
    angleOpacitySwitch = 1;
    CountDownChange(e.angleOffsetRemaining, {{&e.angleOffsetStart, e.angleOffsetTarget}});
    CountDownChange(e.opacityOffsetRemaining, {{&e.opacityOffsetStart, e.opacityOffsetTarget}});
    if (e.angleOffsetRemaining == 0 && e.opacityOffsetRemaining == 0 && e.angleOffsetTarget == 0 &&
        e.opacityOffsetTarget == 0)
        angleOpacitySwitch = 0;
}

PictureEffectScope::PictureEffectScope(Game_Picture& p) : picture_(p), saved_(p) {
    const PictureEffects& e = p.effects;
    for (int k = 0; k < 3; ++k) {
        double o = 0;
        if (e.flashRemaining > 0)
            o = std::trunc(o + ColorTerm(Channel(e.flashColor, k), 2.0 * e.flashRemaining / std::max(e.flashTotal, 1)));
        const int half = e.pulsePeriod / 2;
        if (e.pulseCounter > 0 && half > 0)
            o = std::trunc(o + ColorTerm(Channel(e.pulseColor, k), double(half - std::abs(e.pulseCounter - half)) / half));
        const int tint = Now(Channel(e.tintTarget, k), Channel(e.tintStart, k), e.tintRemaining, e.tintTotal);
        o = std::trunc(o + ColorTerm(tint, 2.0));
        if (e.pulse2Period > 0) {
            const double p2 = e.pulse2Period;
            if (e.pulse2Mode == 0)
                o = std::trunc(o + ColorTerm(Channel(e.pulse2Color, k), 2.0 * std::abs(e.pulse2Counter - p2) / p2));
            if (e.pulse2Mode == 1)
                o = std::trunc(o + ColorTerm(Channel(e.pulse2Color, k), 2.0 * (p2 - e.pulse2Counter) / p2));
        }
        colorOffset[k] = static_cast<int>(o);
    }
    offsetX = Now(e.offsetXTarget, e.offsetXStart, e.offsetRemaining, e.offsetTotal);
    offsetY = Now(e.offsetYTarget, e.offsetYStart, e.offsetRemaining, e.offsetTotal);
    if (e.swingCount > 0) {
        const long long sign = e.swingCount % 2 ? 1 : -1, h = e.swingHalfPeriod, k = e.swingPhase;
        auto swing = [&](long long a) { return sign * (k < h ? k * a / h : a - (k - h) * a / h); };
        offsetX += static_cast<int>(swing(e.swingX));
        offsetY += static_cast<int>(swing(e.swingY));
    }
    if (e.pointScaleTarget != 100 || e.pointScaleStart != 100) {
        pointX = Now(e.pointXTarget, e.pointXStart, e.pointRemaining, e.pointTotal);
        pointY = Now(e.pointYTarget, e.pointYStart, e.pointRemaining, e.pointTotal);
        scale = Now(e.pointScaleTarget, e.pointScaleStart, e.pointRemaining, e.pointTotal);
    }

    if (p.zoomFactorSwitch) {
        const double mx = Now(e.zoomFactorXTarget, e.zoomFactorXStart, e.zoomFactorRemaining, e.zoomFactorTotal);
        const double my = Now(e.zoomFactorYTarget, e.zoomFactorYStart, e.zoomFactorRemaining, e.zoomFactorTotal);
        p.zoomXTarget = mx * p.zoomXTarget / 100;
        p.zoomXStart = mx * p.zoomXStart / 100;
        p.zoomYTarget = my * p.zoomYTarget / 100;
        p.zoomYStart = my * p.zoomYStart / 100;
    }
    if (e.zoomPulsePeriod != 0 && e.zoomPulseCounter >= 0) {
        const long long period = e.zoomPulsePeriod, f = period - std::llabs(e.zoomPulseCounter - period);
        const double ax = static_cast<double>(e.zoomPulseX * f / period), ay = static_cast<double>(e.zoomPulseY * f / period);
        p.zoomXTarget += ax;
        p.zoomXStart += ax;
        p.zoomYTarget += ay;
        p.zoomYStart += ay;
    }
    if (p.angleOpacitySwitch) {
        const int da = Now(e.angleOffsetTarget, e.angleOffsetStart, e.angleOffsetRemaining, e.angleOffsetTotal);
        const int dop = Now(e.opacityOffsetTarget, e.opacityOffsetStart, e.opacityOffsetRemaining, e.opacityOffsetTotal);
        p.angleTarget += da;
        p.angleStart += da;
        p.opacityTarget += dop;
        p.opacityStart += dop;
    }
    if (p.orbitSwitch) {
        const int r = std::max(p.remaining, 0), t = std::max(p.total, 1);
        const double a = TweenInt(p.angleTarget, p.angleStart, r, t) * 3.1415926535 / 1800;
        const double zx = TweenDouble(p.zoomXTarget, p.zoomXStart, r, t), zy = TweenDouble(p.zoomYTarget, p.zoomYStart, r, t);
        const double rx = Now(e.orbitXTarget, e.orbitXStart, e.orbitRemaining, e.orbitTotal);
        const double ry = Now(e.orbitYTarget, e.orbitYStart, e.orbitRemaining, e.orbitTotal);
        const double dx = std::trunc((rx * zx * std::cos(a) - ry * zy * std::sin(a)) / 100);
        const double dy = std::trunc((rx * zx * std::sin(a) + ry * zy * std::cos(a)) / 100);
        p.xTarget += dx;
        p.xStart += dx;
        p.yTarget += dy;
        p.yStart += dy;
        for (int k = 0; k < 4; ++k) {
            p.cornerXTarget[k] += dx;
            p.cornerXStart[k] += dx;
            p.cornerYTarget[k] += dy;
            p.cornerYStart[k] += dy;
        }
    }
}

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

PictureEffectScope::Saved::Saved(const Game_Picture& p)
    : xTarget(p.xTarget), xStart(p.xStart), yTarget(p.yTarget), yStart(p.yStart), zoomXTarget(p.zoomXTarget),
      zoomXStart(p.zoomXStart), zoomYTarget(p.zoomYTarget), zoomYStart(p.zoomYStart), angleTarget(p.angleTarget),
      angleStart(p.angleStart), opacityTarget(p.opacityTarget), opacityStart(p.opacityStart) {
    std::copy(std::begin(p.cornerXTarget), std::end(p.cornerXTarget), cornerXTarget);
    std::copy(std::begin(p.cornerXStart), std::end(p.cornerXStart), cornerXStart);
    std::copy(std::begin(p.cornerYTarget), std::end(p.cornerYTarget), cornerYTarget);
    std::copy(std::begin(p.cornerYStart), std::end(p.cornerYStart), cornerYStart);
}
