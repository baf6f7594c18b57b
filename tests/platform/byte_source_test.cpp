// The one read of a descriptor that every library and the file layer go through: a signal and a
// short read are read past, a failed read ends it with what was read, and the window of a
// descriptor's byte source gives what the bytes in memory give.
#include "decode/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/owned_fd.h"
#include "tests/support/temp_folder.h"

namespace {

// How the disk answers while a test sets it: each read is cut to `most` bytes, the first
// `interruptions` reads fail with EINTR, and reads fail with EIO once `failAfter` bytes were given.
struct DiskAnswers {
    size_t most = 0;  // 0: no cut
    int interruptions = 0;
    int64_t failAfter = -1;  // -1: never
    int64_t given = 0;
    int reads = 0;
};
thread_local DiskAnswers* t_disk = nullptr;

}  // namespace

// Stands in for the C library's, within this test program only; without answers set it is the
// system call itself.
extern "C" ssize_t pread(int fd, void* out, size_t count, off_t offset) {
    DiskAnswers* disk = t_disk;
    if (disk) {
        ++disk->reads;
        if (disk->interruptions > 0) {
            --disk->interruptions;
            errno = EINTR;
            return -1;
        }
        if (disk->failAfter >= 0 && disk->given >= disk->failAfter) {
            errno = EIO;
            return -1;
        }
        if (disk->most > 0 && count > disk->most) count = disk->most;
    }
    const auto got = static_cast<ssize_t>(syscall(SYS_pread64, fd, out, count, offset));
    if (disk && got > 0) disk->given += got;
    return got;
}

namespace {

class ByteSourceTest : public testing::Test {
protected:
    void SetUp() override {
        bytes.resize(kFileBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        WriteFileBytes(folder.path() / "bytes.bin", bytes);
        fd.Reset(open(folder.file("bytes.bin").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(fd.fd, 0);
    }
    void TearDown() override { t_disk = nullptr; }

    // Past the byte source's 64 KB window and not a multiple of it.
    static constexpr size_t kFileBytes = 200 * 1024 + 13;
    TempFolder folder;
    std::vector<uint8_t> bytes;
    OwnedFd fd{-1};
};

TEST_F(ByteSourceTest, SignalsAndShortReadsAreReadPastAndAFailureKeepsWhatWasRead) {
    struct Case {
        const char* name;
        DiskAnswers disk;
        int64_t offset;
        size_t count;
        int64_t expected;  // bytes read, -1 for a failure
    };
    const Case cases[] = {
        {"whole", {}, 100, 5000, 5000},
        {"interrupted", {.interruptions = 3}, 100, 5000, 5000},
        {"a byte a read", {.most = 1}, 100, 300, 300},
        {"short and interrupted", {.most = 7, .interruptions = 1}, 0, 1000, 1000},
        {"past the end", {.most = 4096}, kFileBytes - 10, 100, 10},
        {"at the end", {}, kFileBytes, 100, 0},
        {"fails midway", {.most = 16, .failAfter = 48}, 0, 100, 48},
        {"fails at once", {.failAfter = 0}, 0, 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskAnswers disk = c.disk;
        t_disk = &disk;
        std::vector<uint8_t> out(c.count);
        const int64_t got = ReadDescriptorAt(fd.fd, c.offset, out.data(), c.count);
        t_disk = nullptr;
        ASSERT_EQ(got, c.expected);
        for (int64_t i = 0; i < got; ++i) ASSERT_EQ(out[i], bytes[c.offset + i]) << i;
    }
    EXPECT_EQ(ReadDescriptorAt(-1, 0, bytes.data(), 4), -1);
}

TEST_F(ByteSourceTest, ADescriptorReadsAsTheBytesInMemoryDoThroughShortReads) {
    struct Step {
        int64_t offset;
        size_t count;
    };
    // In the window, across its end, as large as it, the last byte, and past the end.
    const Step steps[] = {{0, 4},     {65530, 12},         {65536, 1},          {70000, 65536},      {1000, 200},
                          {0, 70000}, {kFileBytes - 1, 1}, {kFileBytes - 5, 6}, {kFileBytes + 1, 0}, {-1, 1}};
    DiskAnswers disk{.most = 1000, .interruptions = 2};
    t_disk = &disk;
    ByteSource file(fd.fd, static_cast<int64_t>(kFileBytes));
    ByteSource memory(bytes.data(), bytes.size());
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << "+" << s.count);
        std::vector<uint8_t> fromFile(s.count, 0xAA), fromMemory(s.count, 0x55);
        const bool read = memory.ReadAt(s.offset, fromMemory.data(), s.count);
        ASSERT_EQ(file.ReadAt(s.offset, fromFile.data(), s.count), read);
        if (read) ASSERT_EQ(fromFile, fromMemory);
    }
    // The cursor: a read from near the end is cut at it, a seek outside is refused.
    ASSERT_TRUE(file.Seek(-3, SEEK_END));
    uint8_t tail[8] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 3u);
    EXPECT_EQ(tail[2], bytes.back());
    EXPECT_FALSE(file.Seek(1, SEEK_CUR));
    EXPECT_EQ(file.position(), static_cast<int64_t>(kFileBytes));
    t_disk = nullptr;
}

}  // namespace
