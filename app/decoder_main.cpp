// zant-decoder: the process in which the player's media are decoded (decode/decoder_loop.h).
// The player starts it with its socket and arena in place; it takes no other argument.
#include <cstring>

#include "decode/decoder_loop.h"

int main(int argc, char** argv) { return RunDecoder(argc > 1 && std::strcmp(argv[1], "--tell-limits") == 0); }
