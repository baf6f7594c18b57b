#include "core/game_main.h"

int main(int argc, char** argv) { return WinMainEntry(argc, argv); }
