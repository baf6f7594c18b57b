#include "platform/sound_font_loader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/window.h"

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

// A read position over the descriptor, which is shared with no one. FluidSynth reads a font's
// records a field at a time: the reads go through a window of the file, not one call each.
struct HeldFont {
    static constexpr int64_t kWindowBytes = 64 * 1024;
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    std::vector<char> window = std::vector<char>(kWindowBytes);
    int64_t windowStart = 0;
    int64_t windowLength = 0;
};

bool ReadAt(int fd, char* out, int64_t count, int64_t offset) {
    for (int64_t done = 0; done < count;) {
        const ssize_t got = ::pread(fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

void* OpenHeld(const char* name) {
    if (t_loading.fd < 0 || name == nullptr || t_loading.key != name) return nullptr;
    struct stat info {};
    if (::fstat(t_loading.fd, &info) != 0) return nullptr;
    const int fd = ::fcntl(t_loading.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto* held = new HeldFont;
    held->fd = fd;
    held->size = static_cast<int64_t>(info.st_size);
    return held;
}

int ReadHeld(void* buffer, fluid_long_long_t count, void* handle) {
    auto* held = static_cast<HeldFont*>(handle);
    // A window closed while a font loads ends the load: the game ends instead.
    if (count < 0 || count > held->size - held->position || IsWindowClosing()) return FLUID_FAILED;
    auto* out = static_cast<char*>(buffer);
    if (count >= HeldFont::kWindowBytes) {
        if (!ReadAt(held->fd, out, count, held->position)) return FLUID_FAILED;
        held->position += count;
        return FLUID_OK;
    }
    const int64_t end = held->windowStart + held->windowLength;
    if (held->position < held->windowStart || held->position + count > end) {
        const int64_t length = std::min(HeldFont::kWindowBytes, held->size - held->position);
        if (!ReadAt(held->fd, held->window.data(), length, held->position)) return FLUID_FAILED;
        held->windowStart = held->position;
        held->windowLength = length;
    }
    std::copy_n(held->window.data() + (held->position - held->windowStart), count, out);
    held->position += count;
    return FLUID_OK;
}

int SeekHeld(void* handle, fluid_long_long_t offset, int origin) {
    auto* held = static_cast<HeldFont*>(handle);
    int64_t base = 0;
    if (origin == SEEK_CUR) base = held->position;
    else if (origin == SEEK_END) base = held->size;
    else if (origin != SEEK_SET) return FLUID_FAILED;
    if (offset < -base || offset > held->size - base) return FLUID_FAILED;
    held->position = base + offset;
    return FLUID_OK;
}

fluid_long_long_t TellHeld(void* handle) { return static_cast<HeldFont*>(handle)->position; }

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
