// Game.ini that cannot be opened for want of descriptors: the settings take their defaults, and the
// cause said on standard error is that one, not a missing file or its permissions. Run in a child
// process whose descriptors are used up by copies of one, as the sanitizer needs some of its own.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "platform/folder_handle.h"
#include "core/game_ini.h"
#include "core/process_settings.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(GameIniDescriptors, AGameIniOpenedWithNoDescriptorLeftNamesThatCause) {
    TempFolder game;
    const std::string folder = game.path().string() + "/";
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nStart=0\r\n");
    const std::string cause =
        "Game.ini cannot be read: the settings take their defaults, and the file is left as it is.\n"
        "The player has as many files open as the system allows, so it cannot be opened.";
    EXPECT_EXIT(
        {
            SetGameFolderHandle(folder);
            g_ExeFolder = folder;
            g_UiLanguage = 1;  // the cause in English, whatever a test before this one left set
            close(OpenBeneath(folder, O_RDONLY | O_DIRECTORY));
            while (dup(0) >= 0) {}
            ReadGameIni();
            _exit(0);
        },
        testing::ExitedWithCode(0), cause);
}

}  // namespace
