#include "core/program_end.h"

#include <cstdlib>
#include <utility>

namespace {
std::function<void()> g_releaseResources;
}  // namespace

void SetProgramEndHandler(std::function<void()> releaseResources) { g_releaseResources = std::move(releaseResources); }

void EndProgram(int status) {
    // Taken out first: a failure inside the handler must not run it again.
    std::function<void()> release = std::move(g_releaseResources);
    g_releaseResources = nullptr;
    if (release) release();
    std::exit(status);
}
