#include "decode/decoder_sandbox.h"

#include <cerrno>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "decode/decoder_protocol.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANT_DECODER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZANT_DECODER_ASAN 1
#endif
#ifdef ZANT_DECODER_ASAN
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;
#endif

// A filter written out instruction by instruction: the call's number, then for a few calls one of
// their arguments (its low 32 bits), decide.
class FilterWriter {
public:
    void Load(uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void LoadNumber() { Load(offsetof(seccomp_data, nr)); }
    void LoadArgument(int index) { Load(offsetof(seccomp_data, args) + 8 * index); }
    void Return(uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    // The call `number` gets `action`; any other goes on.
    void Answer(long number, uint32_t action) {
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
        Return(action);
    }
    // The call `number` gets `yes` when its argument `index` has every bit of `bits` (or, with
    // `equal`, is `bits`), else `no`; the number is loaded again for the next test.
    void AnswerByArgument(long number, int index, uint32_t bits, bool equal, uint32_t yes, uint32_t no) {
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 4));
        LoadArgument(index);
        code_.push_back(BPF_JUMP(BPF_JMP | (equal ? BPF_JEQ : BPF_JSET) | BPF_K, bits, 0, 1));
        Return(yes);
        Return(no);
    }
    std::vector<sock_filter>& Code() { return code_; }

private:
    std::vector<sock_filter> code_;
};

constexpr rlim_t kDecoderMostDescriptors = 16;

constexpr uint32_t Errno(int error) { return SECCOMP_RET_ERRNO | static_cast<uint32_t>(error); }

// What decoding needs: reads and writes on the descriptors it holds, memory, futexes, time,
// threads, signals to itself and its end.
const long kAllowed[] = {
    SYS_read,
    SYS_write,
    SYS_readv,
    SYS_writev,
    SYS_pread64,
    SYS_pwrite64,
    SYS_lseek,
    SYS_close,
    SYS_fstat,
    SYS_fcntl,
    SYS_munmap,
    SYS_mremap,
    SYS_brk,
    SYS_madvise,
    SYS_futex,
    SYS_set_robust_list,
    SYS_get_robust_list,
    SYS_set_tid_address,
    SYS_rseq,
    SYS_sched_yield,
    SYS_sched_getaffinity,
    SYS_getpid,
    SYS_gettid,
    SYS_getppid,
    SYS_getrandom,
    SYS_clock_gettime,
    SYS_clock_getres,
    SYS_clock_nanosleep,
    SYS_nanosleep,
    SYS_gettimeofday,
    SYS_getrusage,
    SYS_times,
    SYS_rt_sigaction,
    SYS_rt_sigprocmask,
    SYS_rt_sigreturn,
    SYS_sigaltstack,
    SYS_exit,
    SYS_exit_group,
    SYS_uname,
    SYS_getrlimit,
    SYS_restart_syscall,
    SYS_membarrier,
    SYS_sysinfo,
    SYS_getuid,
    SYS_geteuid,
    SYS_getgid,
    SYS_getegid,
    SYS_sched_getparam,
    SYS_sched_getscheduler,
    // The sanitizers' check of a C++ object's type tries its memory through a pipe of their own.
    SYS_pipe2,
#ifdef SYS_pipe
    SYS_pipe,
#endif
#ifdef SYS_time
    SYS_time,
#endif
};

// Calls that name a path: "not found", as for a file that is not there (FluidSynth's fallback
// loader asks access() and goes on).
const long kPathCalls[] = {
    SYS_openat,   SYS_openat2,   SYS_faccessat, SYS_faccessat2, SYS_readlinkat,
    SYS_execve,   SYS_execveat,  SYS_mkdirat,   SYS_unlinkat,   SYS_renameat2,
    SYS_linkat,   SYS_symlinkat, SYS_chdir,     SYS_fchmodat,   SYS_fchownat,
    SYS_mknodat,  SYS_utimensat, SYS_statfs,    SYS_truncate,   SYS_chroot,
    SYS_getxattr, SYS_lgetxattr, SYS_setxattr,  SYS_lsetxattr,  SYS_inotify_add_watch,
#ifdef SYS_open
    SYS_open,     SYS_creat,     SYS_stat,      SYS_lstat,      SYS_access,
    SYS_readlink, SYS_mkdir,     SYS_rmdir,     SYS_unlink,     SYS_rename,
    SYS_renameat, SYS_link,      SYS_symlink,   SYS_chmod,      SYS_chown,
    SYS_lchown,   SYS_mknod,     SYS_utime,     SYS_utimes,     SYS_futimesat,
#endif
};

// Reaching another machine or program: refused.
const long kSocketCalls[] = {SYS_socket, SYS_socketpair, SYS_connect, SYS_bind, SYS_listen, SYS_accept, SYS_accept4};

std::vector<sock_filter> DecoderFilter(int socketFd) {
    FilterWriter f;
    f.Load(offsetof(seccomp_data, arch));
    f.Code().push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    f.Return(SECCOMP_RET_KILL_PROCESS);
    f.LoadNumber();
#if defined(__x86_64__)
    // The x32 calls, numbered from bit 30, are none of ours.
    f.Code().push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    f.Return(Errno(EPERM));
#endif
    for (long number : kAllowed) f.Answer(number, SECCOMP_RET_ALLOW);
    // Threads, never a second process; glibc tries clone3 first and falls back to clone when told
    // it is not there (the filter cannot read clone3's flags, which lie in memory).
    f.Answer(SYS_clone3, Errno(ENOSYS));
    f.AnswerByArgument(SYS_clone, 0, CLONE_THREAD, false, SECCOMP_RET_ALLOW, Errno(EPERM));
    // Memory, never made executable once the program has started.
    f.AnswerByArgument(SYS_mmap, 2, PROT_EXEC, false, Errno(EPERM), SECCOMP_RET_ALLOW);
    f.AnswerByArgument(SYS_mprotect, 2, PROT_EXEC, false, Errno(EPERM), SECCOMP_RET_ALLOW);
    // The socket to the player, and no other.
    f.AnswerByArgument(SYS_recvmsg, 0, static_cast<uint32_t>(socketFd), true, SECCOMP_RET_ALLOW, Errno(EBADF));
    f.AnswerByArgument(SYS_sendmsg, 0, static_cast<uint32_t>(socketFd), true, SECCOMP_RET_ALLOW, Errno(EBADF));
    // Signals to itself only (abort, a thread's end); its own limits only.
    const uint32_t self = static_cast<uint32_t>(getpid());
    f.AnswerByArgument(SYS_tgkill, 0, self, true, SECCOMP_RET_ALLOW, Errno(EPERM));
    f.AnswerByArgument(SYS_kill, 0, self, true, SECCOMP_RET_ALLOW, Errno(EPERM));
    f.AnswerByArgument(SYS_prlimit64, 0, 0, true, SECCOMP_RET_ALLOW, Errno(EPERM));
#ifdef SYS_setrlimit
    f.Answer(SYS_setrlimit, SECCOMP_RET_ALLOW);
#endif
    // fstat() is an fstatat of the descriptor itself with an empty name; with a name it is a
    // path like any other.
    f.AnswerByArgument(SYS_newfstatat, 3, AT_EMPTY_PATH, false, SECCOMP_RET_ALLOW, Errno(ENOENT));
    f.AnswerByArgument(SYS_statx, 2, AT_EMPTY_PATH, false, SECCOMP_RET_ALLOW, Errno(ENOENT));
    for (long number : kPathCalls) f.Answer(number, Errno(ENOENT));
    for (long number : kSocketCalls) f.Answer(number, Errno(EACCES));
    // isatty() on standard error asks the terminal.
    f.Answer(SYS_ioctl, Errno(ENOTTY));
    f.Return(Errno(EPERM));
    return std::move(f.Code());
}

bool InstallFilter(int socketFd) {
    if (kArch == 0) return false;
    std::vector<sock_filter> code = DecoderFilter(socketFd);
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

void Refused(std::string& refused, const char* what) { refused += refused.empty() ? what : std::string(", ") + what; }

}  // namespace

void BoundProcessorForRequest() {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit limit{};
    limit.rlim_cur =
        static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + kDecoderProcessorSecondsPerRequest);
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_CPU, &limit);
}

std::string EnterDecoderSandbox(int socketFd, std::string* described) {
    std::string refused, held;
    // Nothing but the socket, the arena and standard error; room for the few files of a request.
    if (close_range(kDecoderArenaFd + 1, ~0u, 0) != 0) Refused(refused, "closing inherited descriptors");
    if (!kUnderAddressSanitizer) {
        rlimit space{kDecoderAddressSpaceBytes, kDecoderAddressSpaceBytes};
        if (setrlimit(RLIMIT_AS, &space) == 0)
            held += "address space " + std::to_string(kDecoderAddressSpaceBytes >> 20) + " MiB, ";
        else Refused(refused, "address-space limit");
    } else {
        // Worded so that no test takes the line for a sanitizer's report.
        held += std::string("address space unlimited under the address sanitizer (its options ") +
                kDecoderSanitizerOptions + "; resident memory watched by the player), ";
    }
    rlimit noFiles{kDecoderMostDescriptors, kDecoderMostDescriptors};
    setrlimit(RLIMIT_NOFILE, &noFiles);
    BoundProcessorForRequest();
    held += "processor " + std::to_string(kDecoderProcessorSecondsPerRequest) + " s a request";
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) held += ", no new privileges";
    else Refused(refused, "no new privileges");
    if (InstallFilter(socketFd)) held += ", system call filter";
    else Refused(refused, "system call filter");
    if (described) *described = held;
    return refused;
}
