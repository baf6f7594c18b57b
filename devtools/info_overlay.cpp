/*
 * Draws a text report of the running game's state over a darkened screen. The upper sections form
 * a chain: each takes the y where the previous one ended and returns its own, so a longer list
 * pushes the following ones down. The sprite list and the picture numbers stand at fixed places
 * outside that chain. RunningChainLines only builds text and draws nothing, so it can be used
 * apart from the overlay.
 */
#include "devtools/info_overlay.h"

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"

namespace {

constexpr uint32_t kLightRed = 0xFF7878;
constexpr int kTestPlayFontSize = 11;
constexpr int kTestPlayFontThickness = 5;

// Whether the sound manager holds a handle for that row; the lookup adds a 0 entry as the
// manager's own lookups do.
bool SoundLoaded(int kind, int row) { return g_SoundState.soundManager.handleByIndex[kind][row] != 0; }

// Sound kinds 0 to 2 belong to the system database types 1 to 3, hence the + 1 throughout. A kind
// whose type is absent is skipped before its rows are counted.
int CountLoadedSounds() {
    int count = 0;
    for (int kind = 0; kind < 3; ++kind) {
        if (static_cast<int>(g_DataState.systemDatabase.types.size()) <= kind + 1) continue;
        const int rows = g_DataState.systemDatabase.CountRows(kind + 1);
        for (int row = 0; row < rows; ++row) count += SoundLoaded(kind, row) ? 1 : 0;
    }
    return count;
}

std::string ChainEntry(const EventInterpreter& context) {
    const bool mapEvent = context.eventId != -1, common = context.commonId != -1;
    const std::string eventText = mapEvent ? IntToTextRing(context.eventId) : "";
    const std::string commonText = common ? IntToTextRing(context.commonId) : "";
    const int line = context.line - (context.children.empty() ? 0 : 1);
    return FormatString(TranslateMessageUtf8(L"<%s%s%s%s %d行>"), mapEvent ? "Ev" : "", eventText.c_str(),
                        common ? TranslateMessageUtf8(L" ｺﾓﾝ") : "", commonText.c_str(), line);
}

void DrawText(int x, int y, const std::string& text, uint32_t color) { DrawString(x, y, text, color, -1); }

// Returns the y of the last row, where the running chain goes on below.
int DrawParallelCommons() {
    DrawText(0, 22, TranslateMessageUtf8(L"[実行中並列コモン]"), kLightRed);
    int x = g_UiLanguage != 0 ? 160 : 120, y = 22;
    for (const ParallelCommonSlot& slot : g_WorldState.currentMap.parallelSlots) {
        if (!slot.interpreters.empty()) {
            DrawText(x, y, FormatString("%d(%d),", slot.commonEventIndex, slot.interpreters.front().line), kWhite);
            x += 60;
        }
        // Entries are 60 pixels apart. At width 320, starting from x 120, entries stand at 120,
        // 180 and 240; then x is 300, above 270, and the next one starts a new row at 0.
        if (x > g_ScreenWidth - 50) {
            y += 12;
            x = 0;
        }
    }
    return y;
}

int DrawChain(int y) {
    y += 15;
    DrawText(0, y, TranslateMessageUtf8(L"[実行中イベント]"), kLightRed);
    int x = 120;
    const std::vector<std::string> lines = RunningChainLines(g_InterpreterState.mainInterpreter);
    for (size_t i = 0; i < lines.size(); ++i) {
        DrawText(x, y, lines[i], kWhite);
        // y moves on only when another line follows, so the returned value is the row of the last
        // line drawn. The first line stands beside the heading, later ones at x 10.
        if (i + 1 < lines.size()) {
            x = 10;
            y += 12;
        }
    }
    if (lines.empty()) DrawText(x, y, "", kWhite);
    return y;
}

int DrawLoadedFiles(int y) {
    y += 22;
    DrawText(0, y, TranslateMessageUtf8(L"[読込ピクチャ]"), kLightRed);
    y += 12;
    for (const PictureImageEntry& entry : g_PictureImageRegistry.entries) {
        DrawText(0, y, entry.fileName, kWhite);
        y += 12;
    }
    y += 12;
    DrawText(0, y, TranslateMessageUtf8(L"[読込サウンド]"), kLightRed);
    y += 12;
    for (int kind = 0; kind < 3; ++kind) {
        // Only rows below the kind's spareSound.start are listed, while CountLoadedSounds goes
        // through all database rows, so list and count can differ.
        for (int row = 0; row < g_CoreState.runtime.spareSound.start[kind]; ++row) {
            if (!SoundLoaded(kind, row)) continue;
            DrawText(0, y, g_DataState.systemDatabase.ReadString(kind + 1, row, 0), kWhite);
            y += 12;
        }
    }
    // Sounds held by file name have no database row to read and are listed by their map keys.
    for (const auto* files : {&g_SoundState.musicFileHandles, &g_SoundState.seFileHandles}) {
        for (const auto& [name, handle] : *files) {
            DrawText(0, y, name, kWhite);
            y += 12;
        }
    }
    DrawText(320, 62, TranslateMessageUtf8(L"[読込スプライト]"), kLightRed);
    // This column has its own y, so its length doesn't affect the returned one.
    int spriteY = 76;
    for (const auto& [name, entry] : g_GraphicCache.names) {
        DrawText(320, spriteY, name, kWhite);
        spriteY += 12;
    }
    return y;
}

void DrawPictureNumbers() {
    SetDrawBlendMode(BlendMode::Alpha, 120);
    DrawBox(0, 300, g_ScreenWidth, g_ScreenHeight, 0, true);
    SetDrawBlendMode(BlendMode::None, 255);
    int x = 0, y = 322;
    // Rows below the screen would draw nothing: thousands of pictures cost one screen of text.
    for (size_t i = 0; i < g_ScreenState.pictureList.pictures.size() && y < g_ScreenHeight; ++i) {
        DrawText(x, y, FormatString("%d,", g_ScreenState.pictureList.pictures[i].number), kWhite);
        x += 60;
        // The break comes after drawing index 10, 20 and so on: the first row holds indices 0 to
        // 10, the next 11 to 20.
        if (i != 0 && i % 10 == 0) {
            y += 12;
            x = 0;
        }
    }
}

}  // namespace

void SetTestPlayFont() {
    SetDefaultFont(TranslateMessageUtf8(L"Meiryo"), kTestPlayFontSize, kTestPlayFontThickness, FontTypeAntiAliased);
}

void RestoreDefaultFontSize() { SetDefaultFontSize(g_CoreState.systemState.defaultFontSize); }

std::vector<std::string> RunningChainLines(const EventInterpreter& main) {
    std::vector<std::string> lines;
    // A context without a command list is idle and gives no lines at all.
    if (main.list == nullptr) return lines;
    std::string line;
    int entries = 0;
    for (const EventInterpreter* context = &main; context != nullptr;
         context = context->children.empty() ? nullptr : &context->children.front()) {
        line += ChainEntry(*context);
        if (context->children.empty()) break;
        line += " -> ";
        // A full line is stored only when a child follows, so it ends in " -> ". Six contexts give
        // a line of four and a line of two; exactly four give a single line. The loop ends at the
        // context without children, whose entry is still in `line`, so the last push is never
        // empty.
        if (++entries == 4) {
            lines.push_back(line);
            line.clear();
            entries = 0;
        }
    }
    lines.push_back(line);
    return lines;
}

void DrawInformationOverlay() {
    // Full brightness is set first, so an earlier dimming doesn't darken the report. The test-play
    // font is still the default font on return.
    SetDrawBrightness(255, 255, 255);
    SetDrawBlendMode(BlendMode::Alpha, 180);
    DrawBox(0, 0, g_ScreenWidth, g_ScreenHeight, 0, true);
    SetDrawBlendMode(BlendMode::None, 255);
    SetTestPlayFont();
    DrawText(0, 0,
             FormatString(TranslateMessageUtf8(
                              L"[デバッグデータ]　　[ピクチャ %d(画像数%d)] ｽﾌﾟﾗｲﾄ数 %d / [音声数 %d]/ 現在マップ %d"),
                          static_cast<int>(g_ScreenState.pictureList.pictures.size()),
                          static_cast<int>(g_PictureImageRegistry.entries.size()), CountImageHandles(),
                          CountLoadedSounds(), g_WorldState.currentMap.mapId),
             kWhite);
    DrawLoadedFiles(DrawChain(DrawParallelCommons()));
    // Drawn last, because its dark band from y 300 down must lie over any list that reaches that
    // far, keeping the numbers readable.
    DrawPictureNumbers();
}
