#include "platform/private_fonts.h"

#include <fontconfig/fontconfig.h>

#include "platform/file_layer.h"

namespace {
// Whether the current configuration holds application fonts of ours. Asking for the current
// configuration loads it (every configuration file and font directory) when fontconfig has not
// started yet, which a removal with nothing to remove must not do.
bool g_appFontsAdded = false;
}  // namespace

bool AddPrivateFontFile(const std::string& path) {
    if (!MayReadGameFile(path)) return false;
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr || FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) != FcTrue) {
        return false;
    }
    g_appFontsAdded = true;
    return true;
}

void RemovePrivateFontFiles() {
    if (!g_appFontsAdded) return;
    g_appFontsAdded = false;
    FcConfig* config = FcConfigGetCurrent();
    if (config != nullptr) FcConfigAppFontClear(config);
}
