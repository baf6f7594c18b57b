// Feeds arbitrary bytes to our MIDI file reader. Seeds are files of our own writer: two tracks
// with tempo changes, programs, a loop controller and notes.
#include "platform/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MidiTrack tempo, notes;
    tempo.events = {MidiTempo(0, 500000), MidiTempo(960, 250000)};
    notes.events = {MidiProgram(0, 0, 73),   MidiNoteOn(0, 0, 69, 110),   MidiController(480, 0, 111, 0),
                    MidiNoteOff(480, 0, 69), MidiNoteOn(960, 9, 36, 100), MidiNoteOff(1200, 9, 36)};
    AddSeedsToCorpus(*argc, *argv, {MidiFileBytes(480, {tempo, notes}), MidiFileBytes(96, {notes})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiSong song;
    std::string error;
    if (ReadMidiFile(data, size, song, error)) {
        double last = 0;
        for (const MidiSongEvent& event : song.events) {
            if (event.ms < last || event.status < 0x80 || event.status >= 0xF0) __builtin_trap();
            last = event.ms;
        }
    }
    return 0;
}
