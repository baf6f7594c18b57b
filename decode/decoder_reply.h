#pragma once
// How the decoder answers the player (decode/decoder_protocol.h): one packet a reply, and bytes
// written into the arena the player reads.
#include <cstddef>
#include <cstdint>

#include "decode/decoder_protocol.h"
#include "decode/image_decode.h"

void Reply(DecoderReply reply, uint32_t serial);
// A Refused reply telling `fault`.
void Refuse(ImageLoadFault fault, uint32_t serial);
// `bytes` of `from` at `offset` in the arena, whose size the player gave as `arenaBytes`; false
// when they do not fit or cannot be written. Written with the kernel's copy: the decoder never
// maps the arena beside what it holds.
bool WriteToArena(const void* from, size_t bytes, uint64_t offset, uint64_t arenaBytes);
