/*
 * Turns a MIDI file held in memory into one list of channel events timed in milliseconds.
 * ReadMidiFile checks the header, then runs ReadTrack over the track chunks, which append to one
 * shared event list and one shared tempo list, both stamped in ticks. Ticks become milliseconds
 * only after both lists are sorted, because a tempo change in one track also governs the events of
 * the others. The song is filled at the very end, so a failed read leaves it empty.
 */
#include "platform/midi_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Far beyond any game's song (rarely 30,000 events); bounds the memory and the sort of the load.
constexpr size_t kMaxEvents = 1024 * 1024;
constexpr uint8_t kLoopController = 111;

// Reads big-endian, at most four bytes; the caller has checked that they exist. The bytes 07 A1 20
// give 500000.
uint32_t Big(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

struct Tempo {
    uint32_t tick;
    uint32_t microsecondsPerQuarter;
};

struct TrackReader {
    const uint8_t* at;
    const uint8_t* end;
    // Seven bits a byte, highest first, with the top bit set while more follow: 81 48 gives 1 *
    // 128 + 72 = 200. False when the data ends or a fourth byte still asks for another, so a value
    // stays below 2^28.
    bool VariableLength(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end) return false;
            const uint8_t byte = *at++;
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
};

// Appends to both lists, with ticks counted from the track's start. A track that ends without its
// end marker is still accepted.
bool ReadTrack(const uint8_t* body, size_t length, std::vector<MidiSongEvent>& events, std::vector<Tempo>& tempos,
               std::string& error) {
    TrackReader reader{body, body + length};
    uint32_t tick = 0;
    uint8_t running = 0;
    while (reader.at < reader.end) {
        uint32_t delta = 0;
        if (!reader.VariableLength(delta)) return error = "cut event time", false;
        // Summed in 64 bits and capped, so long waits cannot wrap the tick back to an earlier
        // time.
        tick = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{tick} + delta, 0x7FFFFFFF));
        if (reader.at >= reader.end) return error = "cut event", false;
        uint8_t status = *reader.at;
        if (status == 0xFF) {
            if (reader.end - reader.at < 2) return error = "cut meta event", false;
            const uint8_t type = reader.at[1];
            reader.at += 2;
            uint32_t size = 0;
            // The size is compared with the bytes left before the reader moves, so it never steps
            // past the track.
            if (!reader.VariableLength(size) || size > static_cast<size_t>(reader.end - reader.at)) {
                return error = "meta event past the end", false;
            }
            if (type == 0x51 && size >= 3) {
                const uint32_t tempo = Big(reader.at, 3);
                if (tempo == 0) return error = "tempo 0", false;
                tempos.push_back({tick, tempo});
            }
            reader.at += size;
            if (type == 0x2F) break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++reader.at;
            uint32_t size = 0;
            if (!reader.VariableLength(size) || size > static_cast<size_t>(reader.end - reader.at)) {
                return error = "system exclusive past the end", false;
            }
            reader.at += size;
            continue;
        }
        // A byte below 0x80 is already the first data byte, so it is not consumed and the last
        // status is used again: 90 3C 40 3E 40 is two note-ons.
        if (status & 0x80) {
            ++reader.at;
            running = status;
        } else if (running == 0) {
            return error = "running status without a status", false;
        } else {
            status = running;
        }
        if (status >= 0xF0) return error = "unknown system message", false;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (reader.end - reader.at < dataBytes) return error = "cut channel message", false;
        MidiSongEvent event;
        event.tick = tick;
        event.status = status;
        event.data1 = reader.at[0] & 0x7F;
        event.data2 = dataBytes == 2 ? reader.at[1] & 0x7F : 0;
        reader.at += dataBytes;
        if (events.size() >= kMaxEvents) return error = "too many events", false;
        events.push_back(event);
    }
    return true;
}

}  // namespace

bool ReadMidiFile(const uint8_t* bytes, size_t size, MidiSong& song, std::string& error) {
    song = MidiSong();
    // A RIFF "RMID" file wraps the standard file in its "data" chunk.
    if (size >= 20 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "RMID", 4) == 0 &&
        std::memcmp(bytes + 12, "data", 4) == 0) {
        // RIFF lengths are little-endian, hence byte by byte; one claiming too much is cut to the
        // bytes present.
        const size_t inner = std::min<size_t>(Big(bytes + 16, 1) | Big(bytes + 17, 1) << 8 | Big(bytes + 18, 1) << 16 |
                                                  Big(bytes + 19, 1) << 24,
                                              size - 20);
        return ReadMidiFile(bytes + 20, inner, song, error);
    }
    if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0) return error = "no MIDI header", false;
    const uint32_t headerLength = Big(bytes + 4, 4);
    const uint32_t format = Big(bytes + 8, 2);
    const uint32_t tracks = Big(bytes + 10, 2);
    const uint32_t division = Big(bytes + 12, 2);
    if (headerLength < 6 || headerLength > size - 8) return error = "bad header length", false;
    if (format > 1) return error = "format 2 is not played", false;
    if (tracks == 0) return error = "no tracks", false;
    // Zero would divide by zero in the tempo walk; a set top bit means the ticks are not fractions
    // of a quarter note.
    if (division == 0 || (division & 0x8000) != 0) return error = "time code division is not played", false;

    std::vector<MidiSongEvent> events;
    std::vector<Tempo> tempos;
    size_t at = 8 + headerLength;
    // Running out of bytes ends the loop without an error, so a file with fewer tracks than its
    // header declares still loads.
    for (uint32_t t = 0; t < tracks && at + 8 <= size; ++t) {
        const uint32_t length = Big(bytes + at + 4, 4);
        if (length > size - at - 8) return error = "track past the end", false;
        if (std::memcmp(bytes + at, "MTrk", 4) == 0 && !ReadTrack(bytes + at + 8, length, events, tempos, error)) {
            return false;
        }
        at += 8 + length;
    }
    if (events.empty()) return error = "no notes", false;
    // Stable, so events on the same tick keep their order within a track, and earlier tracks come
    // first.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });

    // Ticks to milliseconds through the tempo map (120 quarter notes a minute until the first tempo).
    size_t next = 0;
    uint32_t tempo = 500000, tempoTick = 0;
    double tempoMs = 0;
    bool loopFound = false;
    for (MidiSongEvent& event : events) {
        while (next < tempos.size() && tempos[next].tick <= event.tick) {
            // Adds up the finished stretch at its old tempo. With division 480 and the tempo going
            // from 500000 to 250000 at tick 960, tempoMs becomes 1000, and an event at tick 1440
            // lands at 1000 + 480 * 250 / 480 = 1250 ms.
            tempoMs += (tempos[next].tick - tempoTick) * (tempo / 1000.0) / division;
            tempoTick = tempos[next].tick;
            tempo = tempos[next].microsecondsPerQuarter;
            ++next;
        }
        event.ms = tempoMs + (event.tick - tempoTick) * (tempo / 1000.0) / division;
        if (!loopFound && (event.status & 0xF0) == 0xB0 && event.data1 == kLoopController) {
            loopFound = true;
            song.loopMs = event.ms;
        }
    }
    // Read before the move empties the list; the last event is the latest because of the sort.
    song.lengthMs = events.back().ms;
    song.events = std::move(events);
    return true;
}
