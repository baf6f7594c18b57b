/*
 * Holds a list type with room for some elements inside the object to the behaviour of std::vector:
 * the same operations run on both, and the contents are compared through AsVector. The typed tests
 * run once with two inside places and once with none, so storage changes are met in both forms.
 * The last two tests look at what is special to a list without places and to plain integer
 * elements.
 */
#include "data/inline_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the list out through its const begin and end, so a mismatch is printed with its elements
// and the comparison does not rest on the list's own ==.
template <class List>
std::vector<std::string> AsVector(const List& list) {
    return {list.begin(), list.end()};
}

// Long enough that a string lives on the heap: a lost or doubly freed one shows under ASan.
std::string Long(int i) { return "text number " + std::to_string(i) + " that does not fit a short string"; }

// With places inside the list, and without (the count then lives in the heap block).
template <class List>
class InlineListOfTexts : public testing::Test {};
using TextLists = testing::Types<InlineList<std::string, 2>, InlineList<std::string, 0>>;
TYPED_TEST_SUITE(InlineListOfTexts, TextLists);

TYPED_TEST(InlineListOfTexts, GrowsPastItsPlacesAndBackThroughEveryOperation) {
    using Texts = TypeParam;
    Texts list;
    std::vector<std::string> expected;
    // With two places the third push (i = 2) is the first that no longer fits; comparing on each
    // round shows the push at which the contents went wrong.
    for (int i = 0; i < 9; ++i) {
        list.push_back(Long(i));
        expected.push_back(Long(i));
        ASSERT_EQ(AsVector(list), expected) << i;
    }
    list.insert(list.begin() + 1, {Long(100), Long(101)});
    expected.insert(expected.begin() + 1, {Long(100), Long(101)});
    EXPECT_EQ(AsVector(list), expected);
    // Inserting the list's own elements into itself.
    list.insert(list.begin(), list.begin() + 2, list.begin() + 4);
    // std::vector does not allow a range from itself in insert, so the two elements, Long(101) and
    // Long(1), are copied out first.
    const std::vector<std::string> twoAndThree(expected.begin() + 2, expected.begin() + 4);
    expected.insert(expected.begin(), twoAndThree.begin(), twoAndThree.end());
    EXPECT_EQ(AsVector(list), expected);
    list.erase(list.begin() + 3, list.begin() + 6);
    expected.erase(expected.begin() + 3, expected.begin() + 6);
    EXPECT_EQ(AsVector(list), expected);
    list.resize(1);
    EXPECT_EQ(AsVector(list), std::vector<std::string>{expected[0]});
    list.resize(3, "x");
    EXPECT_EQ(AsVector(list), (std::vector<std::string>{expected[0], "x", "x"}));
    // Values taken from the list itself while the list must grow or is emptied.
    list.push_back(list[0]);
    EXPECT_EQ(list.back(), expected[0]);
    // list[1] is a reference into storage that growing from 4 to 40 may replace, so the value has
    // to survive until the last new element is built.
    list.resize(40, list[1]);
    EXPECT_EQ(list[39], "x");
    list.assign(2, list[0]);
    EXPECT_EQ(AsVector(list), (std::vector<std::string>{expected[0], expected[0]}));
    list.clear();
    EXPECT_TRUE(list.empty());
}

TYPED_TEST(InlineListOfTexts, CopiesAndMovesKeepValuesInlineAndOnTheHeap) {
    using Texts = TypeParam;
    // Empty, partly filled, exactly full, one past and well past two places.
    for (int count : {0, 1, 2, 3, 7}) {
        Texts source;
        for (int i = 0; i < count; ++i) source.push_back(Long(i));
        const std::vector<std::string> values = AsVector(source);

        Texts copy(source);
        EXPECT_EQ(AsVector(copy), values) << count;
        Texts assigned{"old", Long(50), Long(51)};
        assigned = source;
        EXPECT_EQ(AsVector(assigned), values) << count;

        Texts moved(std::move(copy));
        EXPECT_EQ(AsVector(moved), values) << count;
        EXPECT_TRUE(copy.empty());
        copy.push_back("reused");  // a moved-from list is usable
        EXPECT_EQ(AsVector(copy), std::vector<std::string>{"reused"});

        Texts target{Long(60)};
        target = std::move(moved);
        EXPECT_EQ(AsVector(target), values) << count;
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(target, Texts(values));
    }
}

TEST(InlineList, WithoutPlacesAnEmptyListHasNoDataAndGrowsOnTheHeap) {
    InlineList<std::string, 0> list;
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
    list = {Long(1), Long(2)};
    InlineList<std::string, 0> copy = list;
    InlineList<std::string, 0> moved = std::move(list);
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(copy, moved);
    moved.erase(moved.begin());
    EXPECT_EQ(moved, (InlineList<std::string, 0>{Long(2)}));
    moved = InlineList<std::string, 0>();
    EXPECT_TRUE(moved.empty());
}

TEST(InlineList, PlainValuesConvertCompareAndResizeForOverwrite) {
    InlineList<int32_t, 3> numbers = std::vector<int32_t>{1, 2, 3, 4};
    EXPECT_EQ(numbers, (InlineList<int32_t, 3>{1, 2, 3, 4}));
    EXPECT_FALSE(numbers == (InlineList<int32_t, 3>{1, 2, 3}));
    // Only a kept value is read back below; nothing is expected of the two new ones.
    numbers.resize_for_overwrite(6);
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_EQ(numbers[3], 4);  // kept places keep their values
    numbers.assign(2, 9);
    EXPECT_EQ(numbers, (InlineList<int32_t, 3>{9, 9}));
}

}  // namespace
