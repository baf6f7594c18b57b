// The words a refusal's cause is reported in, for the causes a test cannot make happen without
// another file system (a full one, one mounted read-only): each system error is told as its own
// cause, and only a refusal for permissions is put as one.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "tests/support/game_fixture.h"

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
    };
    // clang-format on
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
}

}  // namespace
