// The words a refusal's cause is reported in, for the causes a test cannot make happen without
// another file system (a full one, one mounted read-only): each system error is told as its own
// cause, and only a refusal for permissions is put as one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/folder_handle.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(RefusalWords, EachSystemErrorIsToldAsItsOwnCause) {
    struct Case {
        int error;
        RefusalKind kind;
        const wchar_t* words;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {EROFS,  RefusalKind::ReadOnly,         L"読み取り専用のファイルシステムにあるため、書き込めません。"},
        {ENOSPC, RefusalKind::NoRoom,           L"ディスクの空き容量（またはファイル数の上限）が足りないため、書き込めません。"},
        {EDQUOT, RefusalKind::NoRoom,           L"ディスクの空き容量（またはファイル数の上限）が足りないため、書き込めません。"},
        {EACCES, RefusalKind::Permission,       L"ファイルのアクセス権限がないため、開けません。"},
        {ENOTDIR, RefusalKind::NotAFolder,      L"フォルダの名前の場所にファイルがあるため、開けません。"},
        {EMFILE, RefusalKind::OutOfDescriptors, L"同時に開けるファイルの数が上限に達しているため、開けません。"},
        {ELOOP,  RefusalKind::LinkLoop,         L"自分自身へ戻る（循環する）リンクのため、開けません。"},
        {EXDEV,  RefusalKind::LeadsOut,         L"ゲームフォルダの外を指すリンクのため、開きません。"},
        {ESTALE, RefusalKind::WriteRemoved,     L"書きかけのファイルが他のプログラムに削除されたため、書き込めません。"},
    };
    // clang-format on
    // The words are compared in English, whatever language a test before this one left set.
    const int savedLanguage = g_UiLanguage;
    g_UiLanguage = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const PathRefusal why = RefusalOf(c.error);
        EXPECT_EQ(why.kind, c.kind);
        EXPECT_EQ(why.error, c.error);
        EXPECT_EQ(RefusedPathCause(why), EnglishMessage(c.words));
    }
    EXPECT_FALSE(RefusalOf(0));
    // Any other error names the system's own words.
    EXPECT_NE(RefusedPathCause(RefusalOf(EIO)).find("Input/output error"), std::string::npos);
    g_UiLanguage = savedLanguage;
}

// ELOOP also comes from an open that follows no link meeting one another program swapped in:
// the links on the path tell what it was. The save folder below stands as the swap left it.
TEST(RefusalWords, ALoopIsToldFromALinkOutOrToNothingByTheLinksOnThePath) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*place)(const fs::path& save, const fs::path& outside);
        RefusalKind kind;
    };
    const std::vector<Case> cases = {
        {"a link out",
         [](const fs::path& save, const fs::path& outside) { fs::create_directory_symlink(outside, save); },
         RefusalKind::LeadsOut},
        {"a link out by a name inside",
         [](const fs::path& save, const fs::path&) {
             fs::create_directory_symlink("../documents", save.parent_path() / "Hop");
             fs::create_directory_symlink("Hop", save);
         },
         RefusalKind::LeadsOut},
        {"a link to nothing", [](const fs::path& save, const fs::path&) { fs::create_directory_symlink("Gone", save); },
         RefusalKind::BrokenLink},
        {"a real cycle", [](const fs::path& save, const fs::path&) { fs::create_directory_symlink("Save", save); },
         RefusalKind::LinkLoop},
        {"the folder swapped back", [](const fs::path& save, const fs::path&) { fs::create_directory(save); },
         RefusalKind::NotRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        const fs::path game = root.path() / "game";
        const fs::path outside = root.path() / "documents";
        fs::create_directories(game);
        fs::create_directories(outside);
        c.place(game / "Save", outside);
        SetGameFolderHandle(game.string() + "/");
        const std::string save = (game / "Save" / "SaveData01.sav").string();
        EXPECT_EQ(RefusalOf(ELOOP, save).kind, c.kind);
        SetGameFolderHandle("");
    }
    // Without a path, ELOOP stays a loop; another error is told as it is either way.
    EXPECT_EQ(RefusalOf(ELOOP).kind, RefusalKind::LinkLoop);
    EXPECT_EQ(RefusalOf(EROFS, "/nowhere").kind, RefusalKind::ReadOnly);
}

}  // namespace
