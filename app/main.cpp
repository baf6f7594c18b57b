#include "game/game_main.h"

#if defined(__SANITIZE_ADDRESS__)
// Outside libraries keep caches for the life of the process; they are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libSDL2\nleak:libdbus\nleak:libX11\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) { return WinMainEntry(argc, argv); }
