/*
 * Crashes, spins or uses up memory on purpose, and probes which system calls the process may still
 * make.
 */
#include "decode/test_faults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

void CrashForTests() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    // Ends the process should the write return, as noreturn demands.
    std::abort();
}

void SpinForTests() {
    // The volatile counter gives the loop a side effect; without one C++ may let the compiler
    // assume that it ends.
    for (volatile unsigned turns = 0;; turns = turns + 1) {}
}

void AllocateForTests() {
    constexpr size_t kPiece = size_t{16} << 20;
    for (;;) {
        void* piece = std::malloc(kPiece);
        if (!piece) std::abort();
        // Writing makes the system back the piece with real pages; malloc alone may only reserve
        // them.
        std::memset(piece, 1, kPiece);
    }
}

namespace {
// The errno a call set, 0 when it succeeded (what it made is let go at once).
int ErrorOf(int result) {
    if (result < 0) return errno;
    close(result);
    return 0;
}
}  // namespace

DecoderReply ProbeForTests() {
    DecoderReply reply;
    reply.kind = DecoderReplyKind::Probe;
    reply.probe[kProbeOpen] = ErrorOf(open("/etc/hostname", O_RDONLY | O_CLOEXEC));
    reply.probe[kProbeOpenAt] = ErrorOf(openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    reply.probe[kProbeSocket] = ErrorOf(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Not through ErrorOf, which would close the child's process number as if it were a
    // descriptor.
    reply.probe[kProbeFork] = child < 0 ? errno : 0;
    return reply;
}
