#pragma once
// Our reader of standard MIDI files (format 0 and 1, ticks per quarter note): the channel
// events of all tracks in time order with their times in milliseconds from the tempo map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiSongEvent {
    double ms = 0;  // song time at the song's own tempo
    uint32_t tick = 0;
    uint8_t status = 0;  // channel message: 0x80-0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct MidiSong {
    std::vector<MidiSongEvent> events;
    double lengthMs = 0;  // the last event's time
    double loopMs = 0;    // where the song goes back to: the first controller 111, else 0
};

// false (with `error` telling why) for anything that is not a readable MIDI file.
bool ReadMidiFile(const uint8_t* bytes, size_t size, MidiSong& song, std::string& error);
