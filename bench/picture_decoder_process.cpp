// A picture decoded through the decoder process (the request, the decode there, the pixels
// through the arena) against the same decode in this process, timed in alternating batches: the
// ratio is what moving the decoders out of the player costs a picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/decoder_client.h"
#include "platform/image_files.h"
#include "bench/alternating_batches.h"

namespace {

namespace fs = std::filesystem;

// A PNG of `width` x `height` of gradients with a little noise, as a game's pictures are.
std::vector<uint8_t> PictureBytes(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245 + 12345;
            const uint32_t noise = (seed >> 16) & 7;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | ((x * 255 / width + noise) & 255) << 16 |
                                                         ((y * 255 / height) & 255) << 8 | noise * 8;
        }
    const fs::path file = fs::temp_directory_path() / ("zant-bench-picture-" + std::to_string(getpid()) + ".png");
    WritePngFile(file.string(), pixels.data(), width, height);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(file);
    return bytes;
}

void BM_PictureThroughTheDecoder(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = PictureBytes(side * 4 / 3, side);
    DecodedImage image;
    // The decoder's start is paid once, before the timing.
    if (!DecodeImageApart({bytes.data(), bytes.size(), kMaxImagePixels, nullptr}, image)) {
        state.SkipWithError("the decoder refused the picture");
        return;
    }
    TimeInAlternatingBatches(
        state, {"decoderProcessNs", "inProcessNs"}, 8,
        [&] {
            DecodeImageApart({bytes.data(), bytes.size(), kMaxImagePixels, nullptr}, image);
        },
        [&] {
            DecodeImageBytes(bytes.data(), bytes.size(), image);
            benchmark::DoNotOptimize(image.pixels.data());
        });
}
// A face or chip, a screen-sized picture, and one past the arena kept between pictures.
BENCHMARK(BM_PictureThroughTheDecoder)->Arg(96)->Arg(480)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
