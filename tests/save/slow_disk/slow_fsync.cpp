// A slow disk for the save tests: preloaded into the player (LD_PRELOAD), it holds every fsync
// and fdatasync for ZANT_TEST_FSYNC_DELAY_MS milliseconds before the real call, so that a write
// handed to another thread is certainly not on disk yet when the game goes on; and every flock
// for ZANT_TEST_FLOCK_DELAY_MS, as a busy machine may hold a writer between two calls.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>

namespace {

void Hold(const char* variable = "ZANT_TEST_FSYNC_DELAY_MS") {
    const char* text = std::getenv(variable);
    const long milliseconds = text != nullptr ? std::atol(text) : 0;
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

template <typename Call>
Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    Hold();
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    Hold();
    return real(fd);
}

extern "C" int flock(int fd, int operation) {
    static const auto real = Next<int (*)(int, int)>("flock");
    Hold("ZANT_TEST_FLOCK_DELAY_MS");
    return real(fd, operation);
}
