#pragma once
// Processor time of a process and of its running children, read from /proc in clock ticks with
// plain C library calls only: the exit report preloaded into players built with any sanitizer
// reads it, and the tests read the same figure at a close or when they stop a player to kill it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// The text of file `path`, cut to `size` - 1 bytes; empty when it cannot be read.
inline void ReadProcText(const char* path, char* text, size_t size) {
    size_t done = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        for (ssize_t n; done + 1 < size && (n = read(fd, text + done, size - 1 - done)) > 0;) {
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    text[done] = '\0';
}

// Clock ticks a process used, in user and in system mode.
struct CpuTicks {
    long long user = 0;
    long long system = 0;
    long long Total() const { return user + system; }
    CpuTicks& operator+=(const CpuTicks& more) {
        user += more.user;
        system += more.system;
        return *this;
    }
};

// Clock ticks that process `pid` used with the children it waited for; none when it is gone.
inline CpuTicks ProcessTicks(long pid) {
    char path[64], stat[1024];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    ReadProcText(path, stat, sizeof stat);
    const char* fields = std::strrchr(stat, ')');
    long long utime = 0, stime = 0, cutime = 0, cstime = 0;
    // After the name: the state and ten fields, then the four times.
    if (fields == nullptr || std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld %lld %lld",
                                         &utime, &stime, &cutime, &cstime) != 4) {
        return {};
    }
    return {utime + cutime, stime + cstime};
}

// Clock ticks used so far by the running children of every thread of process `pid`: a player's
// decoder processes, which end with it and are never waited for, so the kernel's account of the
// player leaves them out. Exact only while `pid` reaps none (stopped, or exiting with its threads
// joined).
inline CpuTicks RunningChildrenTicks(long pid) {
    // Room for a pid of 20 digits and the longest name a folder entry can have.
    char path[sizeof "/proc//task//children" + 20 + sizeof(dirent::d_name)];
    std::snprintf(path, sizeof path, "/proc/%ld/task", pid);
    DIR* tasks = opendir(path);
    if (tasks == nullptr) return {};
    CpuTicks ticks;
    for (dirent* task; (task = readdir(tasks)) != nullptr;) {
        if (task->d_name[0] == '.') continue;
        char children[4096];
        std::snprintf(path, sizeof path, "/proc/%ld/task/%s/children", pid, task->d_name);
        ReadProcText(path, children, sizeof children);
        for (char* rest = children;;) {
            char* end = nullptr;
            const long child = std::strtol(rest, &end, 10);
            if (end == rest) break;
            ticks += ProcessTicks(child);
            rest = end;
        }
    }
    closedir(tasks);
    return ticks;
}
