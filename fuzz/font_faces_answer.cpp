// Feeds arbitrary bytes to the player's reading of the decoder's answer about a font file's
// faces: the packed records, and fontconfig's parse of each face's pattern text.
#include <cstddef>
#include <cstdint>

#include <fontconfig/fontconfig.h>

#include "decode/font_faces.h"

// Fontconfig keeps caches of what it has read for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontFacesRead read;
    if (!UnpackFontFaces(data, size, read)) return 0;
    for (const FontFaceRead& face : read.faces)
        if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.pattern.c_str())))
            FcPatternDestroy(pattern);
    return 0;
}
