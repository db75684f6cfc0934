// The information pane's readouts: each kind of update sets its readouts and leaves the others, the
// place follows the pointer except at a drag's start, every number shows one decimal in the
// locale's way, and the colour readout repaints only for a colour it does not hold.
#include "palette/information_values.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/num_mngr.h"

namespace {

// The readouts in one line: place, selection start and size, the optional pair with its captions.
std::string Line(const SInformationView& v)
{
    return v.infX + "," + v.infY + " | " + v.selX + "," + v.selY + " " + v.selW + "," + v.selH + " | " +
           v.opt1Caption + v.opt1 + "," + v.opt2Caption + v.opt2;
}

TEST(InformationValues, EachUpdateSetsItsReadoutsAndThePlaceFollowsThePointer)
{
    struct SCase {
        TInfomationUpdateOption option;
        float x, y;
        sFPos cursor;
        const char* want;
    };
    // One drag as the window reports it, then a move of a layer and a pair of another kind.
    const SCase cases[] = {
        {iuoStandard, 300.0f, 200.0f, {12.25f, 30.0f}, "12.3,30.0 | , , | ,"},
        {iuoSelectStart, 10.0f, 20.5f, {10.0f, 20.5f}, "10.0,20.5 | 10.0,20.5 , | ,"},
        {iuoStandard, 0.0f, 0.0f, {50.0f, 41.0f}, "50.0,41.0 | 10.0,20.5 , | ,"},
        {iuoSelectEnd, 40.0f, 20.5f, {50.0f, 41.0f}, "50.0,41.0 | 10.0,20.5 40.0,20.5 | ,"},
        {iuoSelectEnd, -3.0f, -0.04f, {7.0f, 20.5f}, "7.0,20.5 | 10.0,20.5 -3.0,0.0 | ,"},
        {iuoOffsetUV, 5.0f, -7.0f, {60.0f, 30.0f}, "60.0,30.0 | 10.0,20.5 -3.0,0.0 | U5.0,V-7.0"},
        // A new drag starts without the last one's size.
        {iuoSelectStart, 1.0f, 2.0f, {1.0f, 2.0f}, "1.0,2.0 | 1.0,2.0 , | U5.0,V-7.0"},
        {iuoOffsetAD, 3.0f, 4.0f, {60.0f, 30.0f}, "3.0,4.0 | 1.0,2.0 , | ,"},
        {iuoNone, 3.0f, 4.0f, {60.0f, 30.0f}, ", | , , | ,"},
    };
    SInformationView v;
    for (const SCase& c : cases) {
        ShowInformationPosition(v, c.option, c.x, c.y, c.cursor);
        EXPECT_EQ(Line(v), c.want) << int(c.option) << " " << c.x << "," << c.y;
    }
}

TEST(InformationValues, NumbersFollowTheLocalesSeparator)
{
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatInformationNumber(1234.56f), "1234,6");
    EXPECT_EQ(FormatInformationNumber(-0.5f), "-0,5");
    SetDecimalSeparator(0);
    EXPECT_EQ(FormatInformationNumber(0.05f), "0.1");
}

TEST(InformationValues, TheColourRepaintsOnlyForAColourItDoesNotHold)
{
    SInformationView v;
    EXPECT_FALSE(v.colValid);
    // Black is held by no readout yet: it is shown.
    EXPECT_TRUE(ShowInformationColor(v, 0xFF000000u));
    EXPECT_EQ(v.col[0] + " " + v.col[1] + " " + v.col[2], "0 0 0");
    EXPECT_FALSE(ShowInformationColor(v, 0x000000u));
    EXPECT_TRUE(ShowInformationColor(v, 0x20C0FFu));
    EXPECT_EQ(v.col[0] + " " + v.col[1] + " " + v.col[2], "32 192 255");
    EXPECT_FALSE(ShowInformationColor(v, 0x20C0FFu));
    // Off the paper no colour is held; the same colour picked again is shown again.
    EXPECT_TRUE(ClearInformationColor(v));
    EXPECT_EQ(v.col[0] + v.col[1] + v.col[2], "");
    EXPECT_FALSE(ClearInformationColor(v));
    EXPECT_TRUE(ShowInformationColor(v, 0x20C0FFu));
    ShowInformationPosition(v, iuoNone, 0, 0, {0, 0});
    EXPECT_FALSE(v.colValid);
    EXPECT_TRUE(ShowInformationColor(v, 0x20C0FFu));
}

TEST(InformationValues, ThePointerReadsTheViewPixelItsPositionRoundsTo)
{
    struct SCase {
        float x, y;
        sPos want;
    };
    for (const SCase& c : {SCase{2.6f, 3.5f, {3, 4}}, SCase{3.4f, 3.4f, {3, 3}}, SCase{0.49f, 9.99f, {0, 10}}, SCase{-0.4f, -1.6f, {0, -1}}}) {
        const sPos p = InformationPickPoint(c.x, c.y);
        EXPECT_EQ(p.x, c.want.x) << c.x;
        EXPECT_EQ(p.y, c.want.y) << c.y;
    }
}

}  // namespace
