// Generated records of every size: the measuring pass and the writing pass agree, the writing
// pass stays inside the measured block, and what is read back writes the same bytes again.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/game_random.h"
#include "core/game_system_state.h"
#include "core/save_buffer.h"
#include "core/save_buffer_io.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_walk.h"
#include "data/event_command.h"
#include "interpreter/game_variables.h"
#include "save/system_state_record.h"
#include "tests/save/save_bytes.h"

namespace {

// Builds random save records from a seed, writes them to bytes, reads these into a second set of
// records and checks that writing that set gives the same bytes. One engine supplies the random
// values, so the order of the draws decides every record that follows. The Generate functions fill
// the records, and Body writes and reads them in one fixed order through the shared g_SaveBuffer.
// The number of common events in g_DataState has to be set before the variables are generated, as
// it decides their row count.
class Generator {
public:
    explicit Generator(uint32_t seed) : engine_(seed) {}

    int32_t Int(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(engine_); }
    // Reinterprets all 32 bits of a draw, so negative numbers and both extremes can come up.
    int32_t Any() { return static_cast<int32_t>(engine_()); }
    // Texts of every length class, with multi-byte characters and internal codes.
    std::string Text(int maxLength) {
        static const std::vector<std::string> pieces = {"a", "Z", "あ", "\x01\x02\x01", "漢字", " ", "é"};
        std::string text;
        // At least a quarter of the texts are empty. The length counts bytes, not characters, and
        // the last piece appended may run past it.
        int length = Int(0, 3) == 0 ? 0 : Int(0, maxLength);
        while (static_cast<int>(text.size()) < length) text += pieces[static_cast<size_t>(Int(0, 6))];
        return text;
    }
    template <class T, class Make>
    std::vector<T> List(int maxCount, Make make) {
        // Zero is a possible count, so empty lists are covered too.
        std::vector<T> list(static_cast<size_t>(Int(0, maxCount)));
        for (T& item : list) item = make();
        return list;
    }

private:
    std::mt19937 engine_;
};

void Generate(Generator& g, Game_SystemState& s) {
    s.playSeconds = g.Any();
    s.currentBgm = g.Int(-3, 40);
    s.screenTone[1] = static_cast<int16_t>(g.Int(-255, 255));
    s.partyNames = g.List<std::string>(6, [&] { return g.Text(40); });
    s.followerShadowIndices = g.List<int32_t>(8, [&] { return g.Any(); });
    s.messageText1 = g.Text(300);
    s.bgmFileName = g.Text(60);
    s.panoramaSetting = g.Text(60);
    s.spareTexts[2] = g.Text(10);
    s.spareText = g.Text(500);
    s.fontFaceSlots = g.List<std::string>(7, [&] { return g.Text(20); });
    s.screenFilter.blurTarget = g.Any();
    s.padSelection = g.Any();
}

void Generate(Generator& g, Game_Variables& v) {
    v.mapSelfVariables = g.List<std::vector<std::vector<int32_t>>>(5, [&] {
        return g.List<std::vector<int32_t>>(4, [&] { return g.List<int32_t>(10, [&] { return g.Any(); }); });
    });
    v.numberedSets = g.List<std::vector<int32_t>>(10, [&] { return g.List<int32_t>(60, [&] { return g.Any(); }); });
    v.stringVariables = g.List<std::string>(20, [&] { return g.Text(100); });
    // One row per common event, so with no events both common self lists are empty.
    const size_t rows = g_DataState.commonEvents.size();
    v.commonSelfValues.assign(rows, std::vector<int32_t>(100));
    for (auto& row : v.commonSelfValues)
        for (int32_t& value : row) value = g.Any();
    v.commonSelfStrings.assign(rows, std::vector<std::string>(5));
    for (auto& row : v.commonSelfStrings)
        for (std::string& text : row) text = g.Text(30);
}

DatabaseTypeTable GenerateTable(Generator& g) {
    DatabaseTypeTable table;
    table.dataNameSource = g.Int(0, 3);
    // Counted while the slot kinds are drawn, then used as the upper limits for each row's lists,
    // so the slots must come first. Kinds drawn as 0, 1, 0, 2 give slots 1000, 2000, 1001, 0, and
    // rows of at most two numbers and one text.
    int numbers = 0, texts = 0;
    table.slotKinds = g.List<int32_t>(6, [&] {
        int kind = g.Int(0, 2);
        return kind == 0 ? 1000 + numbers++ : kind == 1 ? 2000 + texts++ : 0;
    });
    table.rows = g.List<DatabaseRow>(5, [&] {
        DatabaseRow row;
        row.numbers = g.List<int32_t>(numbers, [&] { return g.Any(); });  // short rows are enlarged
        row.strings = g.List<std::string>(texts, [&] { return g.Text(50); });
        return row;
    });
    return table;
}

RouteRecord GenerateRoute(Generator& g) {
    RouteRecord route;
    for (uint8_t& s : route.settings) s = static_cast<uint8_t>(g.Int(0, 255));
    route.moves = g.List<MoveCommand>(12, [&] {
        MoveCommand move;
        move.code = static_cast<uint8_t>(g.Int(0, 255));
        move.args = g.List<int32_t>(6, [&] { return g.Any(); });
        move.text = g.Text(30);
        return move;
    });
    return route;
}

// Write and Read must name the parts in the same order, since each part starts where the one
// before it ended.
struct Body {
    Game_SystemState state;
    Game_Variables variables{Game_Variables::Unsized{}};
    std::vector<DatabaseTypeTable> tables;
    std::vector<RouteRecord> routes;

    void Write() {
        WriteSystemStateRecord(state);
        variables.WriteSave();
        g_SaveBuffer.WriteInt(static_cast<int32_t>(routes.size()));
        for (RouteRecord& route : routes) route.WriteSave();
        g_SaveBuffer.WriteInt(static_cast<int32_t>(tables.size()));
        for (DatabaseTypeTable& table : tables) table.WriteSave();
    }
    // Once a step fails, ok short-circuits the later reads: the loops still run, but take nothing
    // more from the buffer.
    bool Read() {
        bool ok = ReadSystemStateRecord(state) && variables.ReadSave(true);
        int32_t count = 0;
        ok = ok && g_SaveBuffer.ReadInt(count);
        routes.assign(static_cast<size_t>(count), RouteRecord());
        for (RouteRecord& route : routes) ok = ok && route.Read(true);
        ok = ok && g_SaveBuffer.ReadInt(count);
        tables.assign(static_cast<size_t>(count), DatabaseTypeTable());
        SaveReadIo io{g_SaveBuffer};
        io.codedTexts = true;
        for (DatabaseTypeTable& table : tables) ok = ok && WalkDatabaseTypeTable(io, table);
        return ok;
    }
};

TEST(SaveSizeProperty, MeasuringAndWritingAgreeAndReadingRestoresTheSameBytes) {
    const std::vector<CommonEvent> savedCommonEvents = g_DataState.commonEvents;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        // Must come before the variables are generated, which take their row count from this list.
        g_DataState.commonEvents.assign(static_cast<size_t>(g.Int(0, 4)), CommonEvent());
        GameRandom(kGameRandomSet, g.Int(1, 2000000000));
        Body body;
        Generate(g, body.state);
        Generate(g, body.variables);
        body.tables = g.List<DatabaseTypeTable>(4, [&] { return GenerateTable(g); });
        body.routes = g.List<RouteRecord>(4, [&] { return GenerateRoute(g); });
        const std::vector<uint8_t> image = WriteTwoPasses([&] { body.Write(); });

        // Lists the reader only enlarges start empty, so that their saved length shows.
        Body loaded;
        loaded.state.followerShadowIndices.clear();
        loaded.state.fontFaceSlots.clear();
        BeginReading(image);
        ASSERT_TRUE(loaded.Read());
        // Catches a reader that succeeds but leaves bytes unread at the end.
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        // Comparing bytes rather than fields lets the reader enlarge short rows, as long as they
        // are written out the same.
        EXPECT_EQ(WriteTwoPasses([&] { loaded.Write(); }), image);
    }
    // The list is global, and each seed has replaced it.
    g_DataState.commonEvents = savedCommonEvents;
}

}  // namespace
