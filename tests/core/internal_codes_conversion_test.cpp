/*
 * Table tests for three conversions of texts that carry byte tokens opened by 0x01. Widening turns
 * the older token form, which has a code right after 0x01, into the newer one with a length byte
 * in between. Decoding works on that newer form and gives back written text, while the backslash
 * restorer touches a single kind of token. Inputs and results are compared byte for byte, so a
 * token that must stay has to come through unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/internal_codes.h"
#include "interpreter/text_codes.h"

namespace {

// Takes numbers because a hex escape in a literal would swallow a following letter such as 'b',
// which is itself a hex digit.
std::string B(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

struct ConversionCase {
    const char* name;
    std::string input;
    std::string expected;
};

class Widen : public testing::TestWithParam<ConversionCase> {};

TEST_P(Widen, InsertsTheLengthByte) {
    EXPECT_EQ(WidenInternalCodes(GetParam().input), GetParam().expected) << GetParam().name;
}

// The inserted length counts itself and all that follows it, but not the 0x01: the colour's 6, 2,
// 14, 14, 19, 1 are six bytes, so it is 6. It comes from the code, not from the bytes present,
// which is why the truncated colour also gets 6. A walk that did not step over the arguments would
// widen the last 0x01 again.
INSTANTIATE_TEST_SUITE_P(
    Table, Widen,
    testing::Values(ConversionCase{"no start byte", "plain \\ text", "plain \\ text"},
                    ConversionCase{"colour: the walk continues after the filler", "a" + B({1, 2, 14, 14, 19, 1}) + "b",
                                   "a" + B({1, 6, 2, 14, 14, 19, 1}) + "b"},
                    // The filler 0x01 of the colour is not taken for the head of a new token.
                    ConversionCase{"filler followed by a code byte", B({1, 2, 14, 14, 19, 1, 5}),
                                   B({1, 6, 2, 14, 14, 19, 1, 5})},
                    ConversionCase{"two old codes in a row", B({1, 1, 1, 5}), B({1, 2, 1, 1, 2, 5})},
                    ConversionCase{"icon S", B({1, 0x1F, 14, 14, 15}), B({1, 5, 0x1F, 14, 14, 15})},
                    ConversionCase{"greater", B({1, 0x20}) + "x", B({1, 2, 0x20}) + "x"},
                    ConversionCase{"letter spacing", B({1, 7, 120}) + "z", B({1, 3, 7, 120}) + "z"},
                    ConversionCase{"unknown head stays", B({1, 8, 20}), B({1, 8, 20})},
                    ConversionCase{"start byte at the end", "x" + B({1}), "x" + B({1})},
                    ConversionCase{"truncated arguments", B({1, 2, 14}), B({1, 6, 2, 14})}));

class Decode : public testing::TestWithParam<ConversionCase> {};

TEST_P(Decode, GivesTheAuthorsText) {
    EXPECT_EQ(DecodeInternalCodes(GetParam().input), GetParam().expected) << GetParam().name;
}

// In the joining case, removing the token 1, 5, 22, 14, 14, 14 leaves the first 0x01 next to 2, 1,
// and these three bytes must then be decoded as a backslash. Numeric tokens with codes 3, 22 and
// 36 vanish, even when cut short by the end of the text, while code 4 stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    testing::Values(ConversionCase{"backslash token", "a" + B({1, 2, 1}) + "b", "a\\b"},
                    ConversionCase{"alignment", B({1, 2, 21}), "<R>"},
                    ConversionCase{"every argument-free code",
                                   B({1, 2, 5,  1, 2, 6,  1, 2, 9,  1, 2, 11, 1, 2, 14, 1, 2, 15, 1, 2, 16, 1, 2, 19,
                                      1, 2, 20, 1, 2, 23, 1, 2, 26, 1, 2, 27, 1, 2, 32, 1, 2, 34, 1, 2, 40, 1, 2, 41}),
                                   "\\E\\N\\r[\\<\\.\\!\\^<L><C>\\img[\\A+\\A-\\>\\imgS[\\sh+\\sh-"},
                    ConversionCase{"font size token removed", "a" + B({1, 5, 3, 14, 38, 1}) + "b", "ab"},
                    ConversionCase{"margin token stays", B({1, 5, 4, 14, 20, 1}), B({1, 5, 4, 14, 20, 1})},
                    ConversionCase{"colour token stays", B({1, 6, 2, 14, 14, 19, 1}), B({1, 6, 2, 14, 14, 19, 1})},
                    ConversionCase{"pair at the end dropped", "ab" + B({1, 2}), "ab"},
                    ConversionCase{"unknown argument-free code stays", B({1, 2, 50}) + B({1, 2, 1}),
                                   B({1, 2, 50}) + "\\"},
                    ConversionCase{"removal joins a new head", B({1, 1, 5, 22, 14, 14, 14, 2, 1}), "\\"},
                    ConversionCase{"all removable numerics", B({1, 5, 22, 1, 1, 1, 1, 5, 36, 1, 1, 1}) + "x", "x"},
                    ConversionCase{"truncated numeric token", "a" + B({1, 5, 3, 14}), "a"}));

TEST(DecodeInternalCodes, UndoesTheExpansionOfAFileName) {
    const std::string expanded = ExpandTextCodes("Data\\\\Picture\\\\a.png", -1, -1, 0);
    // Shows that the expansion really replaced the doubled backslashes, so the next check starts
    // from tokens.
    EXPECT_NE(expanded, "Data\\\\Picture\\\\a.png");
    EXPECT_EQ(DecodeInternalCodes(expanded), "Data\\Picture\\a.png");
}

TEST(RestoreBackslashCodes, TouchesOnlyBackslashTokens) {
    const std::string colour = B({1, 6, 2, 14, 14, 19, 1});
    // Code 20 would become <C> in DecodeInternalCodes, but here it stays, as does the backslash
    // that was already plain text.
    EXPECT_EQ(RestoreBackslashCodes("a" + B({1, 2, 1}) + "\\b" + colour + B({1, 2, 20})),
              "a\\\\b" + colour + B({1, 2, 20}));
    // A cut-off head is kept here, whereas DecodeInternalCodes drops it.
    EXPECT_EQ(RestoreBackslashCodes(B({1, 2})), B({1, 2}));
}

}  // namespace
