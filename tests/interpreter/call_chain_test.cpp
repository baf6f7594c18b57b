/*
 * Checks the text that DescribeCallChain and DescribeCallers make of EventInterpreter contexts
 * linked through parent and children. With 0 as second argument the chain runs from the outermost
 * caller inwards, joined by "->"; with 1 it runs from the given context outwards, joined by "<-".
 * DescribeCallers gives the second form without the context itself.
 */
#include "interpreter/call_chain.h"

#include <gtest/gtest.h>

#include "interpreter/event_interpreter.h"

namespace {

// Map event 12 at line 5 has called common event 3 (line 7), which has called common event 8
// (line 2) on the same event's behalf.
struct ThreeLevels {
    // The two pointers lead into root's children, so a copy of this struct would still point into
    // the original.
    EventInterpreter root;
    EventInterpreter* middle = nullptr;
    EventInterpreter* inner = nullptr;

    ThreeLevels() {
        root.eventId = 12;
        // A context with a child is described one line lower than its line field: 5 here reads
        // "line4" and middle's 8 reads "line7", while inner, which has no child, keeps its 2.
        root.line = 5;
        root.children.emplace_back();
        middle = &root.children.front();
        middle->parent = &root;
        middle->eventId = 12;
        middle->commonId = 3;
        middle->line = 8;
        middle->children.emplace_back();
        inner = &middle->children.front();
        inner->parent = middle;
        inner->eventId = 12;
        inner->commonId = 8;
        inner->line = 2;
    }
};

TEST(CallChainTest, NullAndSingleContexts) {
    EXPECT_EQ(DescribeCallChain(nullptr, 0), "");
    EXPECT_EQ(DescribeCallChain(nullptr, 1), "");
    EXPECT_EQ(DescribeCallers(nullptr), "");

    struct Case {
        int eventId, commonId, line;
        const char* text;
    } cases[] = {
        {12, -1, 5, "Ev12  line5"}, {-1, 3, 7, "Common3 line7"}, {12, 3, 7, "Ev12 Common3 line7"},
        {-1, -1, 0, " line0"},      {0, -1, -1, "Ev0  line-1"},
    };
    // An id of -1 leaves its part out, but 0 is printed. The space after "Ev12" stays without a
    // common event, hence the two spaces in "Ev12  line5".
    for (const Case& c : cases) {
        EventInterpreter context;
        context.eventId = c.eventId;
        context.commonId = c.commonId;
        context.line = c.line;
        EXPECT_EQ(DescribeCallChain(&context, 1), c.text);
        EXPECT_EQ(DescribeCallChain(&context, 0), c.text);
        EXPECT_EQ(DescribeCallers(&context), "");
    }
}

TEST(CallChainTest, MapEventThatCalledACommonEvent) {
    EventInterpreter root;
    root.eventId = 12;
    root.line = 5;
    EventInterpreter& child = root.children.emplace_back();
    // Both directions are linked by hand: children leads from root to the callee, parent leads
    // back.
    child.parent = &root;
    child.eventId = 12;
    child.commonId = 3;
    child.line = 7;

    EXPECT_EQ(DescribeCallChain(&child, 1), "Ev12 Common3 line7 <- \r\nEv12  line4");
    EXPECT_EQ(DescribeCallChain(&child, 0), "Ev12  line4 -> \r\nEv12 Common3 line7");
    EXPECT_EQ(DescribeCallChain(&root, 0), "Ev12  line4 -> \r\nEv12 Common3 line7");
    // Root has no caller, so the outward walk ends with root itself.
    EXPECT_EQ(DescribeCallChain(&root, 1), "Ev12  line4");
    EXPECT_EQ(DescribeCallers(&child), "Ev12  line4");
}

TEST(CallChainTest, OutermostFirstListsTheWholeChainFromAnyLink) {
    ThreeLevels chain;
    const char* whole = "Ev12  line4 -> \r\nEv12 Common3 line7 -> \r\nEv12 Common8 line2";
    EXPECT_EQ(DescribeCallChain(&chain.root, 0), whole);
    EXPECT_EQ(DescribeCallChain(chain.middle, 0), whole);
    EXPECT_EQ(DescribeCallChain(chain.inner, 0), whole);

    EXPECT_EQ(DescribeCallChain(chain.inner, 1), "Ev12 Common8 line2 <- \r\nEv12 Common3 line7 <- \r\nEv12  line4");
    EXPECT_EQ(DescribeCallChain(chain.middle, 1), "Ev12 Common3 line7 <- \r\nEv12  line4");
    EXPECT_EQ(DescribeCallers(chain.inner), "Ev12 Common3 line7 <- \r\nEv12  line4");
}

}  // namespace
