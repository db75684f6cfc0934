// Which presses of a key are the person's and which the repeats of the key held down, as the X
// platform reports them: marked, or unmarked where it read a repeat's release before its press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/key_repeats.h"

namespace {

struct SKeyEvent {
    bool press;
    int key;
    uint64_t time;
    bool marked;
};

TEST(KeyRepeats, APressIsAPersonsUnlessMarkedOrInTheMillisecondOfTheKeysRelease)
{
    constexpr int kReturn = 1, kEsc = 2;
    struct Case {
        const char* name;
        std::vector<SKeyEvent> events;
        std::string fresh;  // per press, in order: 'y' the person's, 'n' a repeat
    } cases[] = {
        {"held, every repeat marked",
         {{true, kReturn, 100, false}, {false, kReturn, 760, true}, {true, kReturn, 760, true}, {false, kReturn, 800, false}},
         "yn"},
        {"held, a repeat unmarked",
         {{true, kReturn, 100, false}, {false, kReturn, 760, false}, {true, kReturn, 760, false},
          {false, kReturn, 793, true}, {true, kReturn, 793, true}, {false, kReturn, 820, false}},
         "ynn"},
        {"two quick presses", {{true, kReturn, 100, false}, {false, kReturn, 160, false}, {true, kReturn, 161, false}}, "yy"},
        {"another key's release in the same millisecond",
         {{false, kEsc, 300, false}, {true, kReturn, 300, false}, {false, kReturn, 340, false}, {true, kReturn, 400, false}},
         "yy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKeyRepeats r;
        std::string fresh;
        for (const SKeyEvent& e : c.events) {
            if (e.press) fresh += r.Press(e.key, e.time, e.marked) ? 'y' : 'n';
            else r.Release(e.key, e.time, e.marked);
        }
        EXPECT_EQ(fresh, c.fresh);
    }
    // The keyboard gone to another program and back: the release it kept is forgotten.
    TKeyRepeats r;
    r.Release(kReturn, 500, false);
    r.Clear();
    EXPECT_TRUE(r.Press(kReturn, 500, false));
}

}  // namespace
