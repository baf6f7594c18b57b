#include "platform/midi_apart.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "platform/log.h"

namespace {

// Room for a request's events, or for its frames and FluidSynth's messages.
constexpr uint64_t kMidiArenaBytes =
    std::max<uint64_t>(uint64_t{kMostMidiEvents} * sizeof(MidiSynthEvent),
                       uint64_t{kMostMidiRenderFrames} * 2 * sizeof(float) + kMostMidiLogBytes);

// Never destroyed: the decoder ends with the player (its socket closes, and it asked the kernel
// to end it with its parent).
DecoderConnection& Connection() {
    static DecoderConnection* connection = new DecoderConnection;
    return *connection;
}

bool PutInArena(const void* bytes, size_t size) {
    DecoderConnection& connection = Connection();
    if (!connection.arena().Hold(kMidiArenaBytes)) return false;
    const char* from = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(connection.arena().Fd(), from + done, size - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Why a request got no answer, as the report of a font that cannot be loaded tells it.
const char* WhyLost(DecoderAnswer answer) {
    switch (answer) {
        case DecoderAnswer::PastBudget: return "FluidSynth took too long over it";
        case DecoderAnswer::PastMemory: return "FluidSynth took more memory than it may";
        case DecoderAnswer::Closed: return "the game was closed";
        default: return "FluidSynth failed on it";
    }
}

// Sends `request` and waits for its answer, which it checks; the decoder is ended when none came.
// `answer` holds the frames and log it carries, `why` a failure.
MidiApartAnswer Ask(DecoderRequest& request, int fd, int budgetMs, WindowDuringWait window, MidiAnswer& answer,
                    std::string& why) {
    DecoderConnection& connection = Connection();
    request.serial = connection.NextSerial();
    request.arenaBytes = connection.arena().Size();
    DecoderReply reply;
    const DecoderAnswer how = connection.Send(request, fd)
                                  ? connection.Wait(reply, request.serial, DecoderNowMs() + budgetMs, window)
                                  : DecoderAnswer::Lost;
    if (how != DecoderAnswer::Reply) {
        connection.End();
        why = WhyLost(how);
        return how == DecoderAnswer::Closed ? MidiApartAnswer::Closed : MidiApartAnswer::Lost;
    }
    std::memcpy(&answer, reply.body, sizeof answer);
    const uint64_t frameBytes = uint64_t{answer.frames} * 2 * sizeof(float);
    const auto* arena = static_cast<const char*>(connection.arena().Mapped(kMidiArenaBytes));
    // The decoder's word is checked, not trusted.
    if (reply.kind != kMidiAnswered || !arena || answer.logBytes > kMostMidiLogBytes ||
        frameBytes + answer.logBytes > kMidiArenaBytes) {
        connection.End();
        why = WhyLost(DecoderAnswer::Lost);
        return MidiApartAnswer::Lost;
    }
    if (answer.logBytes > 0) WriteLog(std::string(arena + frameBytes, answer.logBytes));
    return answer.refused ? MidiApartAnswer::Refused : MidiApartAnswer::Done;
}

// One request of at most kMostMidiEvents events, rendering `frames` after them.
MidiApartAnswer RenderOnce(const MidiSynthEvent* events, size_t count, int frames, float* out,
                           WindowDuringWait window) {
    if (!PutInArena(events, count * sizeof(MidiSynthEvent))) return MidiApartAnswer::Lost;
    DecoderRequest request;
    request.kind = kMidiRender;
    MidiRenderRequest render;
    render.events = static_cast<uint32_t>(count);
    render.frames = static_cast<uint32_t>(frames);
    std::memcpy(request.body, &render, sizeof render);
    MidiAnswer answer;
    std::string why;
    const MidiApartAnswer how = Ask(request, -1, kMidiRenderBudgetMs, window, answer, why);
    if (how != MidiApartAnswer::Done) return how == MidiApartAnswer::Closed ? how : MidiApartAnswer::Lost;
    if (answer.frames != static_cast<uint32_t>(frames)) {
        Connection().End();
        return MidiApartAnswer::Lost;
    }
    if (frames > 0) {
        std::memcpy(out, Connection().arena().Mapped(kMidiArenaBytes), size_t(frames) * 2 * sizeof(float));
    }
    return MidiApartAnswer::Done;
}

}  // namespace

MidiApartAnswer LoadSoundFontApart(int fd, const std::string& shownName, const MidiSynthSetup& setup,
                                   std::string& why) {
    std::lock_guard<std::mutex> hold(Connection().Lock());
    if (!PutInArena(shownName.data(), std::min<size_t>(shownName.size(), 4096))) {
        why = "no memory was left to hand it over";
        return MidiApartAnswer::Lost;
    }
    DecoderRequest request;
    request.kind = kMidiLoadFont;
    MidiFontLoad load;
    load.nameBytes = static_cast<uint32_t>(std::min<size_t>(shownName.size(), 4096));
    load.sampleRate = setup.sampleRate;
    load.voices = setup.voices;
    load.gain = setup.gain;
    std::memcpy(request.body, &load, sizeof load);
    MidiAnswer answer;
    const MidiApartAnswer how = Ask(request, fd, kSoundFontLoadBudgetMs, WindowDuringWait::Answered, answer, why);
    if (how == MidiApartAnswer::Refused) why = "not a sound font FluidSynth reads";
    return how;
}

MidiApartAnswer RenderMidiApart(const std::vector<MidiSynthEvent>& events, int frames, float* out,
                                WindowDuringWait window) {
    std::unique_lock<std::mutex> hold(Connection().Lock(), std::defer_lock);
    if (window == WindowDuringWait::Untouched) {
        if (!hold.try_lock()) return MidiApartAnswer::Busy;
    } else {
        hold.lock();
    }
    // Events past what one request holds go first, with the frames before the next of them.
    std::vector<MidiSynthEvent> part;
    uint32_t base = 0;
    size_t at = 0;
    while (events.size() - at > kMostMidiEvents) {
        const uint32_t until = events[at + kMostMidiEvents].frame;
        part.assign(events.begin() + static_cast<ptrdiff_t>(at),
                    events.begin() + static_cast<ptrdiff_t>(at + kMostMidiEvents));
        for (MidiSynthEvent& event : part) event.frame -= base;
        const MidiApartAnswer how =
            RenderOnce(part.data(), part.size(), static_cast<int>(until - base), out + size_t(base) * 2, window);
        if (how != MidiApartAnswer::Done) return how;
        at += kMostMidiEvents;
        base = until;
    }
    part.assign(events.begin() + static_cast<ptrdiff_t>(at), events.end());
    for (MidiSynthEvent& event : part) event.frame -= base;
    return RenderOnce(part.data(), part.size(), frames - static_cast<int>(base), out + size_t(base) * 2, window);
}

void EndMidiApart() {
    // Not behind the lock: a wait on the decoder holds it, and this ends that wait.
    Connection().End();
}

int MidiDecoderProcessForTests() {
    std::lock_guard<std::mutex> hold(Connection().Lock());
    return Connection().Process();
}
