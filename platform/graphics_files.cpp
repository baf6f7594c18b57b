// Images read through the file layer.
#include "platform/decoded_memory.h"
#include "platform/decoder_client.h"
#include "platform/file_layer.h"
#include "platform/graphics_internal.h"

int LoadImageFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) return -1;
    return LoadImageFromMemory(bytes.data(), bytes.size());
}

int LoadMaskImage(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeGameFile(path, bytes)) return -1;
    DecodedImage d;
    // Its pixels are made within the ledger's room; the mask keeps a byte of each.
    if (!DecodeImageApart({bytes.data(), bytes.size(), DecodedPixelRoom(kMaxImagePixels), nullptr}, d)) return -1;
    return AddMaskImage(d);
}
