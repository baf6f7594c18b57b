#include "decode/sound_font_loader.h"

#include <atomic>
#include <climits>
#include <cstdint>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decode/byte_source.h"

namespace {

// FluidSynth gives the loader a name only, and tries its other loaders with the same name when
// ours fails. So the name is one no file can have (a component longer than NAME_MAX), and the
// font being loaded is found through this record, set for the one load on this thread. Each
// load gets a name of its own: FluidSynth keeps loaded samples by the name.
struct Loading {
    int fd = -1;
    std::string key;
    std::string shownName;
};
thread_local Loading t_loading;
// Names stay unique across threads: FluidSynth's sample cache is shared by the process.
std::atomic<unsigned> g_loadCount{0};

// A font read through its own descriptor (a duplicate of the one handed to the load), which is
// shared with no one.
struct HeldFont {
    explicit HeldFont(int fd, int64_t size) : fd(fd), bytes(fd, size) {}
    int fd;
    ByteSource bytes;
};

void* OpenHeld(const char* name) {
    if (t_loading.fd < 0 || name == nullptr || t_loading.key != name) return nullptr;
    struct stat info {};
    if (::fstat(t_loading.fd, &info) != 0) return nullptr;
    const int fd = ::fcntl(t_loading.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return new HeldFont(fd, static_cast<int64_t>(info.st_size));
}

int ReadHeld(void* buffer, fluid_long_long_t count, void* handle) {
    ByteSource& bytes = static_cast<HeldFont*>(handle)->bytes;
    if (count < 0 || count > bytes.size() - bytes.position()) return FLUID_FAILED;
    return bytes.Read(buffer, static_cast<size_t>(count)) == static_cast<size_t>(count) ? FLUID_OK : FLUID_FAILED;
}

int SeekHeld(void* handle, fluid_long_long_t offset, int origin) {
    return static_cast<HeldFont*>(handle)->bytes.Seek(offset, origin) ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellHeld(void* handle) { return static_cast<HeldFont*>(handle)->bytes.position(); }

// FluidSynth loads a font's samples, and walks every sample's loop, in an OpenMP pool as wide as
// the machine, whose threads then stay: the load is held to the thread that asks for it. The
// runtime comes with FluidSynth, not on our link line, so it is reached by name; the thread count
// is the calling thread's own and is given back after the load.
class OneLoadThread {
public:
    OneLoadThread()
        : set_(reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))),
          get_(reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"))) {
        if (!set_ || !get_) return;
        before_ = get_();
        set_(1);
    }
    ~OneLoadThread() {
        if (set_ && get_) set_(before_);
    }
    OneLoadThread(const OneLoadThread&) = delete;
    OneLoadThread& operator=(const OneLoadThread&) = delete;

private:
    void (*set_)(int);
    int (*get_)();
    int before_ = 1;
};

int CloseHeld(void* handle) {
    auto* held = static_cast<HeldFont*>(handle);
    const int closed = ::close(held->fd);
    delete held;
    return closed == 0 ? FLUID_OK : FLUID_FAILED;
}

}  // namespace

fluid_sfloader_t* NewDescriptorSoundFontLoader(fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader != nullptr) fluid_sfloader_set_callbacks(loader, OpenHeld, ReadHeld, SeekHeld, TellHeld, CloseHeld);
    return loader;
}

int LoadSoundFontFrom(fluid_synth_t* synth, int fd, const std::string& shownName) {
    t_loading = {fd, std::string(NAME_MAX + 1, '-') + std::to_string(++g_loadCount), shownName};
    const OneLoadThread oneThread;
    const int id = fluid_synth_sfload(synth, t_loading.key.c_str(), 1);
    t_loading = Loading{};
    return id;
}

std::string WithShownSoundFontName(std::string message) {
    if (t_loading.key.empty()) return message;
    for (size_t at = message.find(t_loading.key); at != std::string::npos;
         at = message.find(t_loading.key, at + t_loading.shownName.size())) {
        message.replace(at, t_loading.key.size(), t_loading.shownName);
    }
    return message;
}
