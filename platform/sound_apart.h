#pragma once
// The player's side of sound decoding: every sound's decoder runs in a decoder process of the
// sounds' own (apart from the pictures' and MIDI's), reached through a SoundDecoder that forwards
// each open, block and seek to it (decode/sound_requests.h). The file goes over as a sealed memfd
// of the bytes the player holds, shared by every voice of the sound.
//
// A wait on the game thread answers the window and ends at its close; the sound thread's never
// touch the window. A block or an open past its budget, or a decoder that dies on it, ends the
// decoder and costs that one sound: it ends as a file that cannot be read would. The other streams
// the decoder held are opened again on the next decoder, at the frame they had reached.
#include <cstdint>
#include <memory>

#include "platform/owned_fd.h"
#include "decode/decoder_protocol.h"
#include "decode/sound_decode.h"

// The decoder's processor time an open may take: the costliest file the bounds admit (a chain of
// 256 links, or 16 MB of comment headers) opens in a few seconds of it in the sanitized build; the
// close is answered at once whatever the budget.
constexpr int kSoundOpenBudgetMs = 60000;
// The decoder's processor time one block may take: a block crosses a few links of a chain at
// most, each building its books again, in well under a second; the sound thread waits no longer on
// a decoder gone wrong (and ten times it on the clock for one that hangs).
constexpr int kSoundBlockBudgetMs = 10000;

// A decoder of the sound in `file` reading it in the decoder process; null when it does not open
// there (not a sound, a damaged header, past its budget, or the window closed meanwhile).
// `testFault` (tests only, sent while test faults are on): the kind TestFaultKindOf found in the
// file's bytes, whose fault the stream's first block then meets.
std::unique_ptr<SoundDecoder> OpenSoundApart(std::shared_ptr<const OwnedFd> file,
                                             DecoderRequestKind testFault = DecoderRequestKind::DecodeImage);

// Called once on the sound thread: its waits never touch the window.
void MarkSoundDecoderThread();
// While true, every wait on the sound decoder gives up at once (the sound thread is being
// stopped: what it waits for is no longer wanted), and the sound it waited for ends.
void InterruptSoundDecoderWaits(bool interrupted);

// Tests: the budget of blocks from now on (0: kSoundBlockBudgetMs).
void SetSoundBlockBudgetForTests(int milliseconds);
// Tests: the sound decoder's process id, -1 while none runs.
int SoundDecoderProcessForTests();
// Tests: the test fault kinds are sent from now on (as kDecoderTestFaultsVariable does for a
// player).
void AllowSoundDecoderTestFaultsForTests(bool allowed);
// Tests: sends a test fault kind (a crash) to the sound decoder as a request of its own; false
// when it was not answered.
bool SendSoundDecoderFaultForTests(DecoderRequestKind kind);
