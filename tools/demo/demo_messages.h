#pragma once
// The demo's opening talk: messages in Japanese and English with text codes, and a choice whose
// answer changes what happens next; with the window images they use.
#include <string>

#include "tools/gamedata/game_writer.h"

// Window images (system-database type 10, rows 0 to 2), relative to the data folder.
inline constexpr const char* kDemoKeyWaitCursor = "SystemFile/key_cursor.png";
inline constexpr const char* kDemoChoiceBox = "SystemFile/choice_box.png";
// The framed window put behind messages.
inline constexpr const char* kDemoMessageWindow = "SystemFile/message_window.png";
inline constexpr const char* kDemoChoiceCursor = "SystemFile/choice_cursor.png";
inline constexpr int kDemoKeyWaitFrames = 4;
inline constexpr int kDemoChoiceCursorFrames = 2;

// Adds the opening common event, which starts by itself once.
void AddDemoMessages(GameDescription& game, int chimeSound);
// Writes the key-wait cursor, the choice box and the choice cursor under `dataFolder`.
bool WriteDemoWindowImages(const std::string& dataFolder);
