/*
 * Checks that the three parts of a CommandExtras, its jump targets, operand pointers and route,
 * can be set, cleared, copied, moved and compared independently. The parts share one block that is
 * laid out again when a list changes, so the tests set one part and then look at the others. Small
 * helpers copy each part out into a vector or an optional, which gives the checks values to
 * compare instead of views into that block.
 */
#include "data/command_extras.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/event_command.h"

namespace {

std::vector<int32_t> Jumps(const CommandExtras& extras) {
    return {extras.JumpTargets().begin(), extras.JumpTargets().end()};
}
// Pointers are compared by address. In the first test a and b both hold 0, so comparing the values
// behind them would not tell them apart.
std::vector<int32_t*> Pointers(const CommandExtras& extras) {
    return {extras.OperandPointers().begin(), extras.OperandPointers().end()};
}

std::optional<RouteRecord> RouteOf(const CommandExtras& extras) {
    return extras.Route() ? std::optional(*extras.Route()) : std::nullopt;
}

// Long enough to live on the heap: a route copied shallowly shows under ASan.
RouteRecord LongRoute(const char* text) {
    RouteRecord route;
    route.settings[5] = 4;
    route.moves.push_back(MoveCommand{7, {1, 2}, std::string(text) + " that does not fit a short string"});
    return route;
}

}  // namespace

TEST(CommandExtras, EachPartIsSetWithoutTouchingTheOthers) {
    int32_t a = 0;
    int32_t b = 0;
    CommandExtras extras;
    EXPECT_EQ(RouteOf(extras), std::nullopt);
    EXPECT_TRUE(extras.JumpTargets().empty());
    EXPECT_TRUE(extras.OperandPointers().empty());

    extras.SetJumpTargets({1, 2, 3});
    extras.SetOperandPointers({&a, nullptr, &b});
    extras.SetRoute(LongRoute("first"));
    EXPECT_EQ(Jumps(extras), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Pointers(extras), (std::vector<int32_t*>{&a, nullptr, &b}));
    EXPECT_EQ(RouteOf(extras), LongRoute("first"));

    // Shorter, longer and empty lists: the block is laid out again each time.
    extras.SetJumpTargets(std::vector<int32_t>{9});
    extras.SetOperandPointers({&b, &a, &a, &b, nullptr});
    // The view is writable and is fetched after the last Set call, because an earlier one would
    // point into the old layout.
    extras.JumpTargets()[0] = 8;
    EXPECT_EQ(Jumps(extras), std::vector<int32_t>{8});
    EXPECT_EQ(Pointers(extras), (std::vector<int32_t*>{&b, &a, &a, &b, nullptr}));
    EXPECT_EQ(RouteOf(extras), LongRoute("first"));
    extras.SetOperandPointers({});
    extras.SetRoute(LongRoute("second"));
    EXPECT_EQ(Jumps(extras), std::vector<int32_t>{8});
    EXPECT_TRUE(extras.OperandPointers().empty());
    EXPECT_EQ(RouteOf(extras), LongRoute("second"));

    // Gives ClearPrecompiled a filled pointer list as well as the jump targets to drop; the route
    // has to survive it.
    extras.SetOperandPointers({&a});
    extras.ClearPrecompiled();
    EXPECT_TRUE(extras.JumpTargets().empty());
    EXPECT_TRUE(extras.OperandPointers().empty());
    EXPECT_EQ(RouteOf(extras), LongRoute("second"));
}

TEST(CommandExtras, CopiesShareNothingAndMovesLeaveNothing) {
    int32_t a = 0;
    CommandExtras original;
    original.SetRoute(LongRoute("route"));
    original.SetJumpTargets({4, 5});
    original.SetOperandPointers({&a});

    CommandExtras copy = original;
    EXPECT_EQ(copy, original);
    // Both writes go through the copy's own views, so a shared block or a shallowly copied route
    // would show up in original.
    copy.JumpTargets()[1] = 6;
    copy.Route()->moves[0].text = "changed";
    EXPECT_EQ(Jumps(original), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(RouteOf(original), LongRoute("route"));
    EXPECT_NE(copy, original);

    copy = original;  // over a block of its own
    EXPECT_EQ(copy, original);
    copy = CommandExtras();
    EXPECT_EQ(copy.Route(), nullptr);
    EXPECT_TRUE(copy.JumpTargets().empty());

    CommandExtras moved = std::move(original);
    EXPECT_EQ(Jumps(moved), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(Pointers(moved), std::vector<int32_t*>{&a});
    // This asks more than the standard's "valid but unspecified" state: a moved-from object must
    // equal a new one.
    EXPECT_EQ(original, CommandExtras());  // NOLINT(bugprone-use-after-move): a moved list is empty
}

TEST(CommandExtras, EqualityLooksAtEveryPart) {
    int32_t a = 0;
    CommandExtras base;
    base.SetJumpTargets({1, 2});
    base.SetOperandPointers({&a});
    base.SetRoute(LongRoute("route"));

    CommandExtras otherJumps = base;
    otherJumps.SetJumpTargets({1, 2, 3});
    CommandExtras otherPointers = base;
    otherPointers.SetOperandPointers({nullptr});
    CommandExtras otherRoute = base;
    otherRoute.Route()->settings[0] = 1;
    // Built from nothing instead of copied from base, so that it never had a route.
    CommandExtras noRoute;
    noRoute.SetJumpTargets({1, 2});
    noRoute.SetOperandPointers({&a});
    for (const CommandExtras* other : {&otherJumps, &otherPointers, &otherRoute, &noRoute}) {
        // Both directions are checked, since a comparison that walks only one side's parts could
        // miss what the other has in addition.
        EXPECT_NE(base, *other);
        EXPECT_NE(*other, base);
    }
    // Lists emptied again compare equal to none at all.
    CommandExtras emptied;
    emptied.SetJumpTargets({1});
    emptied.SetJumpTargets({});
    EXPECT_EQ(emptied, CommandExtras());
}
