/*
 * Shows a modal question or notice through SDL and turns the pressed button back into a
 * MessageBoxAnswer. A headless run, or a box SDL fails to show, prints title and text to standard
 * error and returns the caller's default answer instead.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <vector>

#include <SDL.h>

#include "platform/sdl_window.h"
#include "platform/window.h"

namespace {

void WriteToStandardError(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace

MessageBoxAnswer ShowMessageBox(const std::string& utf8Title, const std::string& utf8Text, MessageBoxButtons buttons,
                                MessageBoxAnswer defaultAnswer) {
    if (IsHeadless()) {
        WriteToStandardError(utf8Title, utf8Text);
        return defaultAnswer;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    auto add = [&](MessageBoxAnswer answer, const char* label) {
        SDL_MessageBoxButtonData button{};
        // The enum value doubles as SDL's button id, so the final cast can recover it: Yes is 2,
        // and a press on it comes back as 2.
        button.buttonid = static_cast<int>(answer);
        button.text = label;
        // A default that is not among the shown buttons, such as Ok with YesNo, leaves Return
        // unassigned. A default of Cancel or No takes both keys.
        if (answer == defaultAnswer) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (answer == MessageBoxAnswer::Cancel || answer == MessageBoxAnswer::No)
            button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(button);
    };
    switch (buttons) {
        case MessageBoxButtons::Ok: add(MessageBoxAnswer::Ok, "OK"); break;
        case MessageBoxButtons::OkCancel:
            add(MessageBoxAnswer::Ok, "OK");
            add(MessageBoxAnswer::Cancel, "Cancel");
            break;
        case MessageBoxButtons::YesNo:
            add(MessageBoxAnswer::Yes, "Yes");
            add(MessageBoxAnswer::No, "No");
            break;
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;  // no owner, as the game's boxes are shown
    // SDL gets bare pointers here and in `buttons`, so the strings and `data` must stay unchanged
    // until the call returns.
    box.title = utf8Title.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // Answers count from 0, so -1 cannot be mistaken for a button.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // No display to show it on: the text must still reach the user.
        WriteToStandardError(utf8Title, utf8Text);
        return defaultAnswer;
    }
    if (pressed < 0) {
        // Closed without a button: the answer that backs out of the question.
        if (buttons == MessageBoxButtons::OkCancel) return MessageBoxAnswer::Cancel;
        if (buttons == MessageBoxButtons::YesNo) return MessageBoxAnswer::No;
        return MessageBoxAnswer::Ok;
    }
    return static_cast<MessageBoxAnswer>(pressed);
}
