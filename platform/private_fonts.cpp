#include "platform/private_fonts.h"

#include <fontconfig/fontconfig.h>

bool AddPrivateFontFile(const std::string& path) {
    FcConfig* config = FcConfigGetCurrent();
    return config != nullptr &&
           FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

void RemovePrivateFontFiles() {
    FcConfig* config = FcConfigGetCurrent();
    if (config != nullptr) FcConfigAppFontClear(config);
}
