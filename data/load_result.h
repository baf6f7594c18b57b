#pragma once
// Results of the data-file loaders. A refused file has been reported (see LoadMessage) and the
// game goes on without it; a fatal one (a broken file, a missing database file) has been reported
// and the program must stop, which only the game does (with exit status 1).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t kLoadRead = 1;
constexpr int32_t kLoadRefused = 0;
constexpr int32_t kLoadFatal = -1;

// What a loader has to tell the player. Loaders show nothing themselves: they append here, and
// whoever called the loader shows the messages, in order, as soon as it returns.
struct LoadMessage {
    enum class Kind {
        Box,          // a message box with OK
        OkCancelBox,  // with OK and Cancel; the answer changes nothing
        ErrorReport,  // the in-game error report, one line
    };
    Kind kind = Kind::Box;
    std::string title;
    std::string text;

    bool operator==(const LoadMessage&) const = default;
};

// process-wide: the reports of the loads not yet shown, oldest first; every caller of a loader
// shows them at once, so the list is empty between loads.
extern std::vector<LoadMessage> g_LoadMessages;

inline void AddLoadMessage(std::string title, std::string text, LoadMessage::Kind kind = LoadMessage::Kind::Box) {
    g_LoadMessages.push_back(LoadMessage{kind, std::move(title), std::move(text)});
}
