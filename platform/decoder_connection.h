#pragma once
// One decoder process as the player sees it (decode/decoder_protocol.h): its socket, its arena,
// and the wait for its answers. Pictures, sounds and MIDI each keep a connection of their own, so
// a long picture never holds the sound thread back. A decoder is started at the first request and
// again after one it did not answer.
//
// A wait on the game thread is one wait on the socket and the window's close: a close (the
// window's, or SIGTERM) ends the decoder at once. A request past its wall-clock budget, a decoder
// that dies (a crash, a sanitizer's abort, the kernel's limits) or one whose resident memory
// passes its bound costs that one request, and the next starts a new decoder.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <sys/types.h>

#include "platform/decoder_arena.h"
#include "decode/decoder_protocol.h"

// What a wait ended with.
enum class DecoderAnswer { Reply, Closed, Lost, PastBudget, PastMemory };

// Whether a wait hands the window its events and ends at its close: the game thread's waits do;
// the sound thread's never touch the window (the close ends the player, and with it the decoder).
enum class WindowDuringWait { Answered, Untouched };

// The test fault named by bytes beginning with kTestFaultPrefix (as a file a game ships), or
// DecodeImage when they name none.
DecoderRequestKind TestFaultKindOf(const void* bytes, size_t size);

// How many times a request's processor budget it may take on the clock before it counts as
// hung: far above what a machine loaded past its cores takes.
constexpr int kDecoderWallGuardFactor = 10;

// The monotonic clock in milliseconds.
int64_t DecoderNowMs();
// Bytes the player holds, as a descriptor the decoder can read and nobody can change; -1 (errno
// set) when none can be made.
int SealedBytes(const void* bytes, size_t size);

class DecoderConnection {
public:
    DecoderConnection() = default;
    ~DecoderConnection() { End(); }
    DecoderConnection(const DecoderConnection&) = delete;
    DecoderConnection& operator=(const DecoderConnection&) = delete;

    // Sends `request` with `fd` riding on it (-1: none), starting a decoder if none runs, and once
    // again if the one running ended since its last request. False when it could not be sent.
    bool Send(const DecoderRequest& request, int fd);
    // The reply to `serial`, or why none came. The budget counts the decoder's processor time, so
    // that whether a file is decoded does not depend on how busy the machine is; a wall-clock
    // guard of kDecoderWallGuardFactor times it ends a decoder that waits on nothing for good.
    // `stop`, when given, ends the wait as the close does once it is set (a thread that must not
    // touch the window is told so).
    DecoderAnswer Wait(DecoderReply& reply, uint32_t serial, int budgetMs, WindowDuringWait window,
                       const std::atomic<bool>* stop = nullptr);
    // Ends the decoder at once, whatever it is doing: nothing it holds is wanted.
    void End();

    uint32_t NextSerial() { return ++serial_; }
    DecoderArena& arena() { return arena_; }
    // The test fault kinds are sent and answered (kDecoderTestFaultsVariable, or a test's word).
    bool TestFaultsOn() const;
    void AllowTestFaults(bool allowed) { testFaultsAllowed_ = allowed; }
    pid_t Process() const { return pid_; }
    // Held by whoever sends a request until its answer is taken.
    std::mutex& Lock() { return mutex_; }

private:
    bool Running();
    bool Start();
    bool SendNow(const DecoderRequest& request, int fd);

    std::mutex mutex_;
    pid_t pid_ = -1;
    int socket_ = -1;
    bool startedWithTestFaults_ = false;
    bool testFaultsAllowed_ = false;
    uint32_t serial_ = 0;
    DecoderArena arena_;
};
