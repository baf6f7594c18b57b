// Feeds arbitrary bytes to our MIDI file reader.
#include "platform/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
