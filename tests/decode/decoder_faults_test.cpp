// The decoder process meets the worst a library can do with a file: it dies, spins or takes
// memory without end. Each costs that one request, and the next picture is decoded by a new
// decoder. Its filter refuses a path, a socket and a second process.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/decoder_client.h"
#include "platform/graphics.h"
#include "tools/gamedata/picture_writer.h"
#include "tests/support/png_bytes.h"
#include "decode/decoder_sandbox.h"

namespace {

// The test faults are allowed and the budget short for one test; both as they were after it.
class DecoderFaults : public testing::Test {
protected:
    void SetUp() override { AllowDecoderTestFaultsForTests(true); }
    void TearDown() override {
        AllowDecoderTestFaultsForTests(false);
        SetDecoderBudgetForTests(0);
    }
};

// A picture decoded by whatever decoder runs now: its width, -1 when refused.
int DecodedWidth() {
    const std::string png = MakePng(3, 2, 8, true, std::vector<uint16_t>(3 * 2 * 4, 200));
    DecodedImage image;
    if (!DecodeImageApart({png.data(), png.size(), kMaxImagePixels, nullptr}, image)) return -1;
    return image.width;
}

// The processor time this process and the children it reaped used, in seconds.
double ProcessorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(DecoderFaults, EachCostsOneRequestAndTheNextPictureIsDecoded) {
    const struct {
        const char* name;
        DecoderRequestKind kind;
    } cases[] = {
        {"crash", DecoderRequestKind::CrashForTests},
        {"spin", DecoderRequestKind::SpinForTests},
        {"allocate", DecoderRequestKind::AllocateForTests},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(DecodedWidth(), 3);
        const int before = DecoderProcessForTests();
        ASSERT_GT(before, 0);
        const double ownBefore = ProcessorSeconds(RUSAGE_SELF);
        // A spin is ended by the request's budget: one second for the fault alone, so that a
        // decoder slow to start on a busy machine still decodes the pictures around it.
        SetDecoderBudgetForTests(1000);
        const ImageLoadFault fault = SendDecoderFaultForTests(c.kind);
        SetDecoderBudgetForTests(0);
        EXPECT_TRUE(fault == ImageLoadFault::Unreadable || fault == ImageLoadFault::OutOfMemory)
            << static_cast<int>(fault);
        // The decoder that met the fault is gone and reaped: no process of that id is left.
        EXPECT_EQ(DecoderProcessForTests(), -1);
        EXPECT_NE(kill(before, 0), 0);
        // The wait costs this process next to nothing, however long the decoder worked.
        EXPECT_LT(ProcessorSeconds(RUSAGE_SELF) - ownBefore, 0.5);
        EXPECT_EQ(DecodedWidth(), 3);
        EXPECT_NE(DecoderProcessForTests(), before);
    }
}

// Memory without end is stopped by the decoder's own bound (the kernel's address-space limit,
// or under AddressSanitizer the resident memory the player looks at every slice of its wait):
// the decoder never held more than that bound and what it can take in one slice.
TEST_F(DecoderFaults, MemoryWithoutEndStopsAtTheDecodersBound) {
    const double childrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
    ASSERT_NE(SendDecoderFaultForTests(DecoderRequestKind::AllocateForTests), ImageLoadFault::None);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    // ru_maxrss of the reaped children, in KiB: the decoder's peak among them.
    EXPECT_LT(static_cast<uint64_t>(children.ru_maxrss) * 1024, kDecoderAddressSpaceBytes + (uint64_t{512} << 20));
    EXPECT_GE(ProcessorSeconds(RUSAGE_CHILDREN), childrenBefore);
    EXPECT_EQ(DecodedWidth(), 3);
}

TEST_F(DecoderFaults, TheFilterRefusesPathsSocketsAndProcesses) {
    DecoderReply reply;
    ASSERT_EQ(SendDecoderFaultForTests(DecoderRequestKind::ProbeForTests, &reply), ImageLoadFault::None);
    ASSERT_EQ(reply.kind, DecoderReplyKind::Probe);
    EXPECT_EQ(reply.probe[kProbeOpen], ENOENT);
    EXPECT_EQ(reply.probe[kProbeOpenAt], ENOENT);
    EXPECT_EQ(reply.probe[kProbeSocket], EACCES);
    EXPECT_EQ(reply.probe[kProbeFork], EPERM);
    // The decoder is unharmed by what it was refused.
    EXPECT_EQ(DecodedWidth(), 3);
}

// Without the tests' leave a fault kind is refused as a file that cannot be read, and the
// decoder goes on.
TEST(DecoderFaultsRefused, WithoutTheTestsLeaveAFaultKindIsRefused) {
    ASSERT_EQ(DecodedWidth(), 3);
    const int decoder = DecoderProcessForTests();
    EXPECT_EQ(SendDecoderFaultForTests(DecoderRequestKind::CrashForTests), ImageLoadFault::Unreadable);
    EXPECT_EQ(DecoderProcessForTests(), decoder);
    EXPECT_EQ(DecodedWidth(), 3);
}

}  // namespace

namespace {

// The largest picture the bounds admit (16384 x 4096, 256 MiB of pixels) passes the decoder's
// limits and comes back whole through the arena, which is then given back down to its kept size.
TEST(DecoderPictures, TheLargestPictureTheBoundsAdmitComesBackWhole) {
    const std::vector<uint8_t> bomb = PngWithTextBytes(16384, 4096, 0, 0);
    DecodedImage image;
    // What is checked is the picture, not the budget: ten minutes only guard against a hang, far
    // above the seconds a loaded machine takes.
    SetDecoderBudgetForTests(600000);
    const bool decoded = DecodeImageApart({bomb.data(), bomb.size(), kMaxImagePixels, nullptr}, image);
    SetDecoderBudgetForTests(0);
    ASSERT_TRUE(decoded) << static_cast<int>(image.fault);
    EXPECT_EQ(image.width, 16384);
    EXPECT_EQ(image.height, 4096);
    DecodedImage here;
    ASSERT_TRUE(DecodeImageBytes(bomb.data(), bomb.size(), here));
    EXPECT_TRUE(image.pixels == here.pixels);
}

}  // namespace
