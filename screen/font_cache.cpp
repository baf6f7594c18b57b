// Font faces by language, face slots and the cache of platform font handles.
#include "screen/font_cache.h"

#include <algorithm>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "data/game_info.h"

// process-wide: handles keyed by face and size; the faces are chosen again at every reset.
FontCache g_FontCache;

namespace {
constexpr int kInitialSizes = 200;
// Creating more than this many handles since the last clear empties the whole cache.
constexpr int kCreationLimit = 100;
// A size past this never reaches the platform: the lists stay small whatever the game asks.
constexpr int kLargestSize = 1024;

int LanguageCode() {
    int c = g_GameInfo.Options.size() > 17 ? static_cast<int8_t>(g_GameInfo.Options[17]) : 1;
    return c % 100;  // C++ keeps the sign of the dividend
}

struct LanguageFaces {
    std::vector<std::string> tried;
    std::string fallback;
};

// Faces tried in order for a language code; empty for codes that keep the previous face.
LanguageFaces FacesForLanguage(int c) {
    if (c <= 1) return {{"Yu Gothic UI", "Meiryo"}, "MS Gothic"};
    switch (c) {
        case 2: return {{"Malgun Gothic", "Batang", "Gulim"}, "Malgun Gothic"};
        case 3: return {{"Microsoft JhengHei", "微軟正黑體", "PMingLiu", "新細明體"}, "Microsoft JhengHei"};
        case 4:
            return {{"Microsoft YaHei", "黑体", "SimHei", "KaiTi", "楷体", "SimSun", "宋体", "SimSun-ExtB", "中易宋体"},
                    "Microsoft YaHei"};
        case 5: return {{"Tahoma", "Segoe UI", "Times New Roman", "MS Serif", "System"}, "Arial"};
        case 6:
        case 7: return {{"Segoe UI", "Times New Roman", "MS Serif"}, "Arial"};
        default: return {};
    }
}

int CreateFor(const std::string& face, int size, int thickness, int outline, int plain, int edge) {
    int type = outline == 0 ? plain : edge;
    return CreateFontHandle(face, size, thickness, type, outline);
}
}  // namespace

void FontCache::Clear() {
    // Only the cache's own handles: the string-input box and the debug window keep theirs.
    for (auto& slot : fontHandles)
        for (auto& outline : slot)
            for (auto& list : outline) {
                for (int handle : list)
                    if (handle > 0) DeleteFontHandle(handle);
                list.assign(kInitialSizes, 0);
            }
    createdCount = 0;
}

void FontCache::GetFontHandle(int face, int size, int thickness, int outline, int mode) {
    face = std::clamp(face, 0, 4);
    outline = std::clamp(outline, 0, 9);
    size = std::clamp(size, 0, kLargestSize);
    int plain = plainFontType, edge = edgeFontType;
    if (mode == 0) plain = 0, edge = FontTypeEdge;
    if (mode == 1) plain = FontTypeAntiAliased, edge = FontTypeAntiAliased | FontTypeEdge;
    const int a = AntiAliasIndex(mode);
    if (createdCount > kCreationLimit) Clear();
    std::vector<int>& list = fontHandles[face][outline][a];
    if (static_cast<int>(list.size()) < size + 1) list.resize(size + 1, 0);
    if (list[size] != 0) return;
    const std::string& name = face < static_cast<int>(faceNames.size()) ? faceNames[face] : defaultFace;
    int handle = CreateFor(name, size, thickness, outline, plain, edge);
    if (handle <= 0) {
        Clear();
        handle = CreateFor(name, size, thickness, outline, plain, edge);
    }
    if (handle <= 0) {
        ShowErrorBox(true, name, "This font was not generable.", "");
        if (face < static_cast<int>(faceNames.size())) faceNames[face] = defaultFace;
        handle = CreateFor(defaultFace, size, thickness, outline, plain, edge);
    }
    fontHandles[face][outline][a][size] = handle;
    ++createdCount;
}

void SelectFontFaceByLanguage(FontCache& cache) {
    cache.faceNames.resize(4);
    for (int i = 0; i < 4; ++i)
        cache.faceNames[i] = g_GameInfo.Texts.size() > 3 + static_cast<size_t>(i) ? g_GameInfo.Texts[3 + i] : "";
    LanguageFaces faces = FacesForLanguage(LanguageCode());
    if (!faces.fallback.empty()) {
        cache.defaultFace = faces.fallback;
        for (const std::string& face : faces.tried)
            if (IsFontFaceInstalled(face)) {
                cache.defaultFace = face;
                break;
            }
    }
    cache.textCodePage = 65001;
    g_CoreState.systemState.interfaceFace = cache.defaultFace;
    // An empty face (a language code of 8 or more at the first start) is the platform's
    // default Japanese face.
    SetDefaultFont(cache.defaultFace, 10, 5, FontTypeAntiAliased);
    for (std::string& name : cache.faceNames)
        if (name.empty()) name = cache.defaultFace;
    std::fill(std::begin(cache.faceCharSet), std::end(cache.faceCharSet), 7);
    cache.Clear();
    cache.fontResolutionPercent = 100;
    switch (g_GameInfo.Options.size() > 14 ? g_GameInfo.Options[14] : 0) {
        case 0:
            cache.plainFontType = FontTypeAntiAliased;
            cache.edgeFontType = FontTypeAntiAliased | FontTypeEdge;
            cache.defaultAntiAlias = 1;
            break;
        case 1:
            cache.plainFontType = 0;
            cache.edgeFontType = FontTypeEdge;
            cache.defaultAntiAlias = 0;
            break;
        case 2:
            cache.plainFontType = 0;
            cache.edgeFontType = FontTypeEdge;
            cache.fontResolutionPercent = 200;
            break;
        default: break;
    }
}

bool SetFontFaceSlot(int slot, std::string name) {
    slot = std::clamp(slot, 0, 4);
    g_CoreState.systemState.fontFaceSlots.resize(5);
    g_CoreState.systemState.faceSlotStates.resize(5, 0);
    g_CoreState.systemState.fontFaceSlots[slot] = name;
    FontCache& cache = g_FontCache;
    cache.faceNames.resize(4);
    if (!name.empty() && IsFontFaceInstalled(name)) {
        g_CoreState.systemState.faceSlotStates[slot] = 1;
        if (slot < 4) cache.faceNames[slot] = name;
        else g_CoreState.systemState.interfaceFace = name;
    } else {
        g_CoreState.systemState.faceSlotStates[slot] = name.empty() ? 0 : -1;
        if (slot < 4) {
            const std::string game =
                g_GameInfo.Texts.size() > 3 + static_cast<size_t>(slot) ? g_GameInfo.Texts[3 + slot] : "";
            cache.faceNames[slot] = game.empty() ? cache.defaultFace : game;
        } else {
            g_CoreState.systemState.interfaceFace = cache.defaultFace;
        }
    }
    cache.Clear();
    return true;
}
