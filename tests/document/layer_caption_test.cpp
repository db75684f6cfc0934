/*
 * Checks the caption a layer stack proposes for a copy of one of its layers. StackOf gives a stack
 * its captions from the bottom up; the test runs a table of stacks through GetCopyCaption and then
 * tries an index beyond the top and an empty stack.
 */
#include <gtest/gtest.h>

#include "base/resource_strings.h"
#include "layer_test_util.h"

namespace {

std::unique_ptr<CLayerMngr> StackOf(std::initializer_list<std::string> captions)
{
    // One letter per caption, so that the index of a layer equals the place of its caption in the
    // list.
    auto m = layer_test::MakeStack(std::string(captions.size(), 'L'));
    int32_t i = 0;
    for (const std::string& c : captions) m->getLayer(i++)->setCaption(c);
    return m;
}

// The plain copy name stands for number 1: with it and (3) taken the answer is (2), while with
// only (2) taken the plain name is free.
TEST(LayerCaption, CopiesTakeTheSmallestFreeNumber)
{
    const std::string C = LoadResString(rsCopy);
    struct Case {
        std::vector<std::string> stack;
        int32_t index;
        std::string caption;
    } cases[] = {
        {{"A"}, 0, "A - " + C},
        {{"A", "A - " + C, "A - " + C + "(3)"}, 0, "A - " + C + "(2)"},
        {{"A", "A - " + C, "A - " + C + "(3)"}, 2, "A - " + C + "(2)"},  // numbered from the first name
        {{"A", "A - " + C, "A - " + C + "(2)"}, 1, "A - " + C + "(3)"},
        {{"A - " + C + "(2)"}, 0, "A - " + C},
        {{"B", "A - " + C}, 0, "B - " + C},
        {{"レイヤー1", "レイヤー1 - " + C}, 0, "レイヤー1 - " + C + "(2)"},
        // Regular-expression characters in a caption stand for themselves.
        {{"a+b", "a+b - " + C}, 0, "a+b - " + C + "(2)"},
        {{"a+b", "aab - " + C}, 0, "a+b - " + C},
        {{"x.(1)[", "x.(1)[ - " + C, "xa(1)[ - " + C + "(2)"}, 0, "x.(1)[ - " + C + "(2)"},
        {{"\\Q*", "\\Q* - " + C + "(2)"}, 0, "\\Q* - " + C},
        {{"(?<layer>"}, 0, "(?<layer> - " + C},
    };
    for (const Case& c : cases) {
        auto m = layer_test::MakeStack(std::string(c.stack.size(), 'L'));
        for (size_t i = 0; i < c.stack.size(); ++i) m->getLayer(int32_t(i))->setCaption(c.stack[i]);
        EXPECT_EQ(m->GetCopyCaption(c.index), c.caption) << c.stack[size_t(c.index)];
    }
    auto m = StackOf({"A", "A - " + C});
    EXPECT_EQ(m->GetCopyCaption(99), m->GetCopyCaption(1));  // clamped
    CLayerMngr empty;
    EXPECT_EQ(empty.GetCopyCaption(0), "");
}

}  // namespace
