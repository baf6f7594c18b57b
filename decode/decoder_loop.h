#pragma once
// The decoder process: it enters its sandbox, then answers the player's requests on its socket
// (decode/decoder_protocol.h) until the player goes.

// Returns the process's exit status. `tellLimits`: say on standard error which limits it got.
int RunDecoder(bool tellLimits);
