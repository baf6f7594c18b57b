#include "core/path_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "core/process_settings.h"

namespace {

TEST(PathUtils, IsSafeGamePath) {
    struct Case {
        std::string path;
        int strict;
        bool safe;
    } cases[] = {
        {"Save/a.sav", 0, true},
        {"a//b", 0, true},
        {"..a", 0, true},
        {"Data\\Picture\\x.png", 0, true},
        {"file.txt", 1, true},
        {"../a", 0, false},
        {"..\\a", 0, false},
        {"a/../b", 0, false},
        {"a\\..\\b", 0, false},
        {"a/..", 0, false},
        {"..", 0, false},
        {"a..b", 0, false},
        {"./a", 0, false},
        {"a/.\\b", 0, false},
        {"D:/x", 0, false},
        {"C:\\Windows", 0, false},
        {"//server/x", 0, false},
        {"\\\\server\\x", 0, false},
        {"/etc/passwd", 0, false},
        {"\\root", 0, false},
        {"100%", 0, false},
        {"%APPDATA%/x", 0, false},
        {"", 0, false},
        {std::string("a\0b", 3), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeGamePath(c.path, c.strict), c.safe) << c.path;
}

TEST(PathUtils, IsMovieFileName) {
    EXPECT_TRUE(IsMovieFileName("op.ogv"));
    EXPECT_TRUE(IsMovieFileName("Movie/OP.MP4"));
    EXPECT_TRUE(IsMovieFileName("a.Avi"));
    EXPECT_TRUE(IsMovieFileName(".mpg"));
    EXPECT_FALSE(IsMovieFileName("mpg"));
    EXPECT_FALSE(IsMovieFileName("a.ogg"));
    EXPECT_FALSE(IsMovieFileName("a_mp4"));
    EXPECT_FALSE(IsMovieFileName("a.mp4x"));
}

TEST(PathUtils, GameFolderAndPathKinds) {
    std::string saved = ExeFolder;
    ExeFolder = "/games/demo/";
    EXPECT_EQ(GetExeFolder(), "/games/demo/");
    EXPECT_EQ(GetExeFolderWide(), L"/games/demo/");
    EXPECT_EQ(ResolvePathKind("Save/", 0), "Save/");
    EXPECT_EQ(ResolvePathKind("Save/", 2), "Save/");
    EXPECT_EQ(ResolvePathKind("Save/", 1), "/games/demo/");
    EXPECT_EQ(ResolvePathKind("Save/", 3), "");
    EXPECT_EQ(ResolvePathKind("Save/", -1), "");
    ExeFolder.clear();
    std::string current = GetExeFolder();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '/');
    ExeFolder = saved;
}

}  // namespace
