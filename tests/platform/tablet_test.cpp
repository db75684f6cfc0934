/*
 * Feeds pen samples to a tablet and checks the packet it builds from each, then checks when
 * samples are refused. A packet is taken only after a successful Open, so the first test asserts
 * both calls before it reads any results.
 */
#include "platform/tablet.h"

#include <gtest/gtest.h>

namespace {

using platform::STabletSample;
using platform::TTablet;

TEST(Tablet, PacketsOfPenSamples)
{
    struct Case {
        double pressure, xTilt, yTilt, rotation;
        bool eraser;
        float wantPressure;
        int32_t altitude, azimuth, twist;
    };
    // Expected angles are in tenths of a degree: a 45 degree tilt leaves an altitude of 450, and a
    // rotation of -90 wraps to 270 degrees, giving 2700.
    const Case cases[] = {
        {1.0, 0, 0, 0, false, 1.0f, 900, 0, 0},      // upright, full pressure
        {0.0, 0, 0, 0, false, 0.0f, 900, 0, 0},
        {0.5, 45, 0, 90, false, 0.5f, 450, 900, 900},  // leaning right: azimuth 90 degrees
        {0.25, 0, 45, -90, false, 0.25f, 450, 1800, 2700},  // leaning towards the user
        {0.75, 0, 0, 0, true, 0.75f, -900, 0, 0},    // the eraser end
        {3.0, 0, 0, 0, false, 1.0f, 900, 0, 0},      // beyond the range: clamped
    };
    for (const Case& c : cases) {
        TTablet t;
        ASSERT_TRUE(t.Open());
        STabletSample s;
        s.x = 10.5;
        s.y = -3.25;  // a screen left of or above the primary one
        s.pressure = c.pressure;
        s.xTilt = c.xTilt;
        s.yTilt = c.yTilt;
        s.rotation = c.rotation;
        s.eraser = c.eraser;
        ASSERT_TRUE(t.GetPacket(s));
        EXPECT_FLOAT_EQ(t.Pressure(), c.wantPressure) << c.pressure;
        EXPECT_EQ(t.packet().Altitude, c.altitude) << c.xTilt << "," << c.yTilt;
        EXPECT_EQ(t.packet().Azimuth, c.azimuth) << c.xTilt << "," << c.yTilt;
        EXPECT_EQ(t.packet().Twist, c.twist) << c.rotation;
        EXPECT_FLOAT_EQ(t.packet().X, 10.5f);
        EXPECT_FLOAT_EQ(t.packet().Y, -3.25f);
        // The altitude's sign alone tells the eraser from the tip: an upright eraser gives -900,
        // an upright tip 900.
        EXPECT_EQ(t.Altitude() < 0, c.eraser);
    }
}

TEST(Tablet, DisabledOrClosedTakesNothing)
{
    TTablet off(false);
    EXPECT_FALSE(off.Open());
    EXPECT_FALSE(off.GetPacket({}));
    TTablet t;
    EXPECT_FALSE(t.GetPacket({}));  // not opened yet
    // Proximity needs no Open: pen recognition follows it on a tablet that has just refused a
    // packet.
    t.setProximity(true);
    EXPECT_TRUE(t.PenRecognition());
    t.setProximity(false);
    EXPECT_FALSE(t.PenRecognition());
}

}  // namespace
