/*
 * Checks the byte layout of a move route in a save and how reading treats bad input. Expected
 * images are built by hand and compared with what the route writes, then read back through the
 * global save buffer. A read that fails must leave the record it was called on as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/save_buffer.h"
#include "data/event_command.h"
#include "tests/save/save_bytes.h"

namespace {

RouteRecord SampleRoute() {
    RouteRecord route;
    route.settings = {10, 11, 12, 13, 14, 15};
    MoveCommand walk;
    walk.code = 1;
    MoveCommand jump;
    jump.code = 0x2A;
    jump.args = {-1, 300};
    // The length is given because these are raw bytes, not valid UTF-8: two high bytes plus "raw"
    // make 5.
    jump.text = std::string("\x82\xA0raw", 5);
    route.moves = {walk, jump};
    return route;
}

class MoveRouteSaveTest : public ::testing::Test {
protected:
    // The flag is global, so a value left by one test would reach the next.
    void TearDown() override { g_SaveBuffer.utf8Text = 1; }
};

TEST_F(MoveRouteSaveTest, RouteIsStoredInItsSettingOrderWithItsMoves) {
    RouteRecord route = SampleRoute();
    std::vector<uint8_t> image = WriteTwoPasses([&] { EXPECT_TRUE(route.WriteSave()); });
    SaveBytes expected;
    // The first setting is stored fourth: 10, 11, 12, 13 goes out as 11, 12, 13, 10. The move
    // count follows as 32 bits.
    expected.U8(11).U8(12).U8(13).U8(10).U8(14).U8(15).I32(2);
    expected.U8(1).U8(0).Text8("");
    expected.U8(0x2A).U8(2).I32s({-1, 300}).Text8(std::string("\x82\xA0raw", 5));
    EXPECT_EQ(image, expected.bytes);

    // Read back from a code-page save: move texts are raw bytes and stay so.
    BeginReading(image, kCurrentSaveVersion, 0);
    RouteRecord loaded;
    ASSERT_TRUE(loaded.Read(true));
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(loaded.settings, route.settings);
    ASSERT_EQ(loaded.moves.size(), 2u);
    EXPECT_EQ(loaded.moves[1].args, route.moves[1].args);
    EXPECT_EQ(loaded.moves[1].text, route.moves[1].text);
    EXPECT_TRUE(loaded.moves[0].text.empty());
}

TEST_F(MoveRouteSaveTest, MoveCountLimitIs65536) {
    for (uint32_t count : {65536u, 65537u}) {
        SCOPED_TRACE(count);
        SaveBytes b;
        b.U8(0).U8(3).U8(3).U8(3).U8(3).U8(2).I32(count);
        // Four bytes per move: code 2, no arguments, and a one-byte text holding just a zero.
        for (uint32_t i = 0; i < count; ++i) b.U8(2).U8(0).U8(1).U8(0);
        BeginReading(b.bytes);
        RouteRecord route = SampleRoute();
        const bool ok = route.Read(true);
        EXPECT_EQ(ok, count <= 65536);
        // A refused count keeps the sample's two moves.
        EXPECT_EQ(route.moves.size(), ok ? count : 2u);
    }
}

TEST_F(MoveRouteSaveTest, DamagedRoutesFailAndLeaveTheRecord) {
    RouteRecord source = SampleRoute();
    const std::vector<uint8_t> image = WriteTwoPasses([&] { source.WriteSave(); });
    std::vector<std::vector<uint8_t>> cases = {
        SaveBytes().U8(0).U8(3).U8(3).U8(3).U8(3).U8(2).I32(0x7FFFFFFF).bytes,
        SaveBytes().U8(0).U8(3).U8(3).U8(3).U8(3).U8(2).I32(1).U8(1).U8(200).bytes,
        SaveBytes().U8(0).U8(3).U8(3).U8(3).U8(3).U8(2).I32(1).U8(1).U8(0).U8(9).Raw("ab").bytes,
    };
    // Every proper prefix must fail, even one long enough to hold all six settings.
    for (size_t cut = 0; cut < image.size(); ++cut)
        cases.emplace_back(image.begin(), image.begin() + static_cast<long>(cut));
    for (const std::vector<uint8_t>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        RouteRecord route;
        route.settings = {1, 2, 3, 4, 5, 6};
        BeginReading(bytes);
        EXPECT_FALSE(route.Read(true));
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(route.settings, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
        EXPECT_TRUE(route.moves.empty());
    }
    MoveCommand move;
    move.code = 9;
    // The text is missing after the single argument, so code 1 must not replace 9.
    BeginReading(SaveBytes().U8(1).U8(1).I32(5).bytes);
    EXPECT_FALSE(move.Read(true));
    EXPECT_EQ(move.code, 9);
}

}  // namespace
