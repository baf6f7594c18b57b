/*
 * Shows the collected load messages one after another, each in the kind of box it asks for.
 */
#include "world/load_messages.h"

#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "core/error_report.h"
#include "data/load_result.h"

void ShowLoadMessages() {
    // Taken first: nothing a message does while shown can show it again.
    std::vector<LoadMessage> messages = std::move(g_LoadMessages);
    // A moved-from vector holds unspecified contents, so this clear is what surely empties the
    // list for the next loader.
    g_LoadMessages.clear();
    for (const LoadMessage& message : messages) {
        switch (message.kind) {
            case LoadMessage::Kind::Box: ShowMessageBox(message.title, message.text); break;
            case LoadMessage::Kind::OkCancelBox:
                ShowMessageBox(message.title, message.text, MessageBoxButtons::OkCancel);
                break;
            case LoadMessage::Kind::ErrorReport: ShowErrorBox(true, message.text, "", ""); break;
        }
    }
}
