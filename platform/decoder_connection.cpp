#include "platform/decoder_connection.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/program_start.h"
#include "platform/window.h"
#include "decode/decoder_sandbox.h"

namespace {

// A wait on the decoder looks at the window between slices of this length, and hands it its
// events as often as every other wait in the player.
constexpr int kWaitSliceMs = 20;

// Variables of the player handed to the decoder, the only ones it gets.
const char* const kPassedVariables[] = {"UBSAN_OPTIONS", "LSAN_OPTIONS", kDecoderTestFaultsVariable};

// The first decoder the player starts says which limits it got; the others hold the same.
std::atomic<bool> g_limitsTold{false};

// The decoder's resident bytes, 0 when they cannot be read. Its address space is bounded by the
// kernel, except under AddressSanitizer, whose shadow needs more: the player bounds its resident
// memory to the same figure.
uint64_t ResidentBytes(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The decoder's processor time in milliseconds (its threads' user and system time), 0 when it
// cannot be read.
int64_t ProcessorMs(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    // The fields after the name, which may hold spaces, begin past its closing parenthesis.
    const char* after = got > 0 ? std::strrchr(text, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    if (!after || std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return 0;
    return static_cast<int64_t>((user + system) * 1000 / static_cast<unsigned long long>(sysconf(_SC_CLK_TCK)));
}

// The environment the decoder gets: its own address sanitizer's options (the player's are for
// the player, and some would clash with the decoder's bounds), the other sanitizers' as the
// player has them, and the tests' variable when it is set.
std::vector<std::string> DecoderEnvironment(bool testFaults) {
    std::vector<std::string> environment = {std::string("ASAN_OPTIONS=") + kDecoderSanitizerOptions};
    for (const char* name : kPassedVariables) {
        const char* value = std::getenv(name);
        if (value) environment.push_back(std::string(name) + "=" + value);
    }
    if (testFaults && !std::getenv(kDecoderTestFaultsVariable))
        environment.push_back(std::string(kDecoderTestFaultsVariable) + "=1");
    return environment;
}

// Where the decoder lies: beside this program, else where this build made it (the test
// programs lie in a folder of their own).
std::vector<std::string> DecoderPaths() {
    std::vector<std::string> paths;
    const std::string self = ThisProgramPath();
    const size_t slash = self.rfind('/');
    if (slash != std::string::npos) paths.push_back(self.substr(0, slash + 1) + "zant-decoder");
#ifdef ZANT_DECODER_BUILD_PATH
    paths.push_back(ZANT_DECODER_BUILD_PATH);
#endif
    return paths;
}

}  // namespace

DecoderRequestKind TestFaultKindOf(const void* bytes, size_t size) {
    const size_t prefix = std::strlen(kTestFaultPrefix);
    if (size < prefix || std::memcmp(bytes, kTestFaultPrefix, prefix) != 0) return DecoderRequestKind::DecodeImage;
    const std::string name(static_cast<const char*>(bytes) + prefix, size - prefix);
    if (name.rfind("crash", 0) == 0) return DecoderRequestKind::CrashForTests;
    if (name.rfind("spin", 0) == 0) return DecoderRequestKind::SpinForTests;
    if (name.rfind("allocate", 0) == 0) return DecoderRequestKind::AllocateForTests;
    return DecoderRequestKind::DecodeImage;
}

int64_t DecoderNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int SealedBytes(const void* bytes, size_t size) {
    const int fd = memfd_create("zant-decoder-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    const char* from = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, from + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

bool DecoderConnection::TestFaultsOn() const {
    return testFaultsAllowed_ || std::getenv(kDecoderTestFaultsVariable) != nullptr;
}

bool DecoderConnection::Running() {
    // A decoder answers the test faults as they were allowed when it started.
    if (pid_ > 0 && startedWithTestFaults_ != TestFaultsOn()) End();
    return pid_ > 0 || Start();
}

bool DecoderConnection::Start() {
    if (!arena_.Ready()) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // Above the numbers the decoder finds them at, so that placing one never overwrites the other.
    const int ends[2] = {pair[0], fcntl(pair[1], F_DUPFD_CLOEXEC, kDecoderArenaFd + 1)};
    const int arena = fcntl(arena_.Fd(), F_DUPFD_CLOEXEC, kDecoderArenaFd + 1);
    close(pair[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kDecoderSocketFd);
    posix_spawn_file_actions_adddup2(&actions, arena, kDecoderArenaFd);
    startedWithTestFaults_ = TestFaultsOn();
    std::vector<std::string> environment = DecoderEnvironment(startedWithTestFaults_);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string tell = "--tell-limits";
    const bool telling = !g_limitsTold.exchange(true);
    pid_t pid = -1;
    for (std::string& path : DecoderPaths()) {
        std::vector<char*> argv = {path.data()};
        if (telling) argv.push_back(tell.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) break;
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    close(arena);
    if (pid <= 0) {
        if (telling) g_limitsTold = false;
        close(ends[0]);
        return false;
    }
    pid_ = pid;
    socket_ = ends[0];
    return true;
}

void DecoderConnection::End() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (socket_ >= 0) close(socket_);
    pid_ = -1;
    socket_ = -1;
}

bool DecoderConnection::SendNow(const DecoderRequest& request, int fd) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{const_cast<DecoderRequest*>(&request), sizeof request};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t sent;
    do {
        sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof request);
}

bool DecoderConnection::Send(const DecoderRequest& request, int fd) {
    // A decoder that ended since its last request (killed from outside) is started again once.
    bool sent = Running() && SendNow(request, fd);
    if (!sent && pid_ > 0) {
        End();
        sent = Start() && SendNow(request, fd);
    }
    if (!sent) End();
    return sent;
}

DecoderAnswer DecoderConnection::Wait(DecoderReply& reply, uint32_t serial, int budgetMs, WindowDuringWait window,
                                      const std::atomic<bool>* stop) {
    // Read once the first slice passes without a reply: most replies come well within it, and a
    // request's round trip pays no read of /proc (the budget then starts a slice late).
    int64_t processorAtStart = -1;
    const int64_t guard = DecoderNowMs() + int64_t{budgetMs} * kDecoderWallGuardFactor;
    for (;;) {
        if (window == WindowDuringWait::Answered && ProcessMessagesIfDue(kAnswerIntervalMs) != 0)
            return DecoderAnswer::Closed;
        if (stop && stop->load()) return DecoderAnswer::Closed;
        pollfd watch{socket_, POLLIN, 0};
        const int ready = poll(&watch, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR) return DecoderAnswer::Lost;
        if (ready > 0) {
            const ssize_t got = recv(socket_, &reply, sizeof reply, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got != static_cast<ssize_t>(sizeof reply)) return DecoderAnswer::Lost;
            if (reply.serial == serial) return DecoderAnswer::Reply;
            continue;
        }
        const int64_t processor = ProcessorMs(pid_);
        if (processorAtStart < 0) processorAtStart = processor;
        if (processor - processorAtStart > budgetMs || DecoderNowMs() > guard) return DecoderAnswer::PastBudget;
        if (ResidentBytes(pid_) > kDecoderAddressSpaceBytes) return DecoderAnswer::PastMemory;
    }
}
