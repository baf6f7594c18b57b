/*
 * Blends from a captured picture of the old screen to what is drawn now. SetTransitionImage
 * chooses a wipe image or a plain fade and the length, ExecuteTransition captures the screen and
 * starts the count, and DrawTransition lays the old picture over the frame at a strength that
 * follows countdown2. The chosen image and the one in use are tracked apart, so a new one can be
 * loaded while the old one is still being drawn.
 */
#include "screen/screen_transition.h"

#include <cstdint>
#include <map>
#include <vector>

#include "platform/decoded_memory.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "platform/image_files.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"

namespace {

// process-wide: the wipe images' pixels by handle, on the ledger until the handle is deleted.
std::map<int, DecodedCharge> g_WipeImageCharges;

// The wipe image of `path`, its pixels made within the ledger's room and charged; -1 when it
// cannot be read or there is no room for it.
int LoadWipeImage(const std::string& path) {
    // Handles deleted with every image (at a reset) give their share back here.
    std::erase_if(g_WipeImageCharges, [](const auto& entry) {
        int width = 0, height = 0;
        // A handle whose size cannot be read no longer names an image, so its charge is dropped
        // before room is measured for the new one.
        return GetImageSize(entry.first, width, height) != 0;
    });
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) return -1;
    const int image = LoadImageFromMemoryWithin(bytes.data(), bytes.size(), DecodedPixelRoom(kMaxImagePixels));
    int width = 0, height = 0;
    if (image == -1 || GetImageSize(image, width, height) != 0) return -1;
    // The index operator creates the ledger entry before Take answers, so a refusal has to remove
    // both the entry and the decoded image.
    if (g_WipeImageCharges[image].Take(ImageMemoryBytes(width, height))) return image;
    g_WipeImageCharges.erase(image);
    DeleteImage(image);
    return -1;
}

void DeleteWipeImage(int image) {
    DeleteImage(image);
    g_WipeImageCharges.erase(image);
}

}  // namespace

void CaptureTransitionScreen(TransitionState& transition) {
    CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, transition.screen);
}

void StartTransition(TransitionState& transition) {
    TransitionState& r = transition;
    r.prepared = 0;
    r.running = 1;
    r.countdown = r.frames;
    if (r.wipeImageInUse != r.loadedWipeImage) {
        // Freed only when another image was chosen; otherwise the image about to be used would be
        // deleted.
        if (r.wipeImageInUse > 0) DeleteWipeImage(r.wipeImageInUse);
    }
    r.fadeMode = r.plainFade;
    r.wipeImageInUse = r.loadedWipeImage;
    r.countdown2 = r.frames;
    r.total = r.frames;
}

bool ExecuteTransition(Game_Runtime& runtime) {
    TransitionState& transition = runtime.transition;
    if (transition.prepared == 0 && runtime.windowOpen == 0 && transition.running == 0) {
        transition.prepared = 1;
        CaptureTransitionScreen(transition);
    }
    if (transition.running != 0) return false;
    StartTransition(transition);
    return true;
}

void MakeTransitionScreens(Game_Runtime& runtime) {
    if (runtime.transition.screen > 0) DeleteImage(runtime.transition.screen);
    if (runtime.hiddenMapScreen > 0) DeleteImage(runtime.hiddenMapScreen);
    runtime.reservedCommonEvent = -1;
    int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
    // Rounded down to a multiple of the scale: 641 at scale 2 becomes 640.
    int width = g_ScreenWidth / scale * scale;
    int height = g_ScreenHeight / scale * scale;
    runtime.transition.screen = CreateDrawScreen(width, height, false);
    runtime.hiddenMapScreen = CreateDrawScreen(width, height, false);
}

void DrawTransition(TransitionState& r) {
    if (r.running != 0) {
        SetDrawBrightness(255, 255, 255);
        if (r.countdown2 >= 0 && r.total > 0) {
            // The share of the old picture that is left: 15 of 60 frames give 15 * 255 / 60 = 63.
            // The fade uses it as alpha, while the wipe takes the progress, 255 - 63 = 192.
            int level = r.countdown2 * 255 / r.total;
            if (r.fadeMode != 0) {
                SetDrawBlendMode(BlendMode::Alpha, level);
                DrawImage(0, 0, r.screen, false);
            } else {
                DrawImageThroughWipe(0, 0, r.screen, r.wipeImageInUse, 255 - level, 64);
            }
            return;
        }
        // The frames are spent: the transition ends below (or a new capture starts it again).
    }
    // Reached only when no frames are left to draw, so a pending capture waits for the running
    // transition and then starts one of the same length.
    if (r.capturePending != 0) {
        r.capturePending = 0;
        CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, r.screen);
        r.prepared = 0;
        r.running = 1;
        r.countdown = r.total;
        r.countdown2 = r.total;
        return;
    }
    r.running = 0;
    r.fadeMode = -1;
    // An image that is still the chosen one stays loaded for the next transition.
    if (r.wipeImageInUse != r.loadedWipeImage) {
        if (r.wipeImageInUse > 0) DeleteWipeImage(r.wipeImageInUse);
        r.wipeImageInUse = -1;
    }
}

void SetTransitionImage(TransitionState& r, int number, int frames, int option) {
    // An image still in use is left alone here; StartTransition or DrawTransition frees it once it
    // has been replaced.
    if (r.loadedWipeImage >= 1 && r.loadedWipeImage != r.wipeImageInUse) DeleteWipeImage(r.loadedWipeImage);
    r.loadedWipeImage = 0;
    if (number >= 0) {
        r.wipeImagePath = g_DataPath + g_DataState.systemDatabase.ReadString(11, number, 0);
        r.loadedWipeImage = LoadWipeImage(r.wipeImagePath);
        r.plainFade = 0;
    } else if (number == -2) {
        if (!r.wipeImagePath.empty()) r.loadedWipeImage = LoadWipeImage(r.wipeImagePath);
        // Returns early so that a reload leaves the length, the option and the fade choice as they
        // were.
        return;
    } else {
        r.wipeImagePath.clear();
        r.plainFade = 1;
    }
    r.frames = frames;
    r.option = static_cast<uint8_t>(option);
}
