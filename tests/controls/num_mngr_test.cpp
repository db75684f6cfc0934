// The value model of the numeric controls and the text conversion they share.
#include "controls/num_mngr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/message_boxes.h"
#include "tests/process_locale.h"

namespace {

struct SAssociate : INumAssociate {
    TNumMngr* m = nullptr;
    int updates = 0;
    void UpdateValues() override { ++updates; }
    void DetachAssociate() override { m = nullptr; }
};

// One rule reads every field: digits, a leading minus and the first of the locale's decimal
// separators are kept, anything else is dropped, so that a group separator is never the decimal one.
TEST(TextToNumber, Table)
{
    struct Case {
        char32_t sep;
        const char* text;
        bool sign;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {'.', "12", false, true, 12},          {'.', "12abc", false, true, 12},
        {'.', "5-", true, true, 5},            {'.', "-3.5", true, true, -3.5f},
        {'.', "-3.5", false, true, 3.5f},      {'.', "1.2.3", false, true, 1.23f},
        {'.', "", false, false, 0},            {'.', "-", true, false, 0},
        {'.', ".", false, false, 0},           {'.', "abc", false, false, 0},
        {'.', "0.25", false, true, 0.25f},     {'.', "1-2", true, true, 12},
        {'.', ".5", false, true, 0.5f},
        // Group separators and blanks of every kind among the digits of a point-writing locale.
        {'.', "1,000", false, true, 1000},     {'.', " -1,5x", true, true, -15},
        {'.', "12 3", false, true, 123},       {'.', "1\u202F000", false, true, 1000},
        {'.', "1\u00A0000.5", false, true, 1000.5f}, {'.', "2,500.5", false, true, 2500.5f},
        // A comma-writing locale: the point is its group separator.
        {',', "1.000", false, true, 1000},     {',', "2.500,5", false, true, 2500.5f},
        {',', "50,5", false, true, 50.5f},     {',', "1,5", false, true, 1.5f},
        {',', " -1,5x", true, true, -1.5f},    {',', " -1,5x", false, true, 1.5f},
        {',', "1,2,3", false, true, 1.23f},    {',', "2,5.7", false, true, 2.57f},
        {',', "1 000,25", false, true, 1000.25f}, {',', ",", false, false, 0},
        // A separator beyond ASCII (U+066B), its group separator (U+066C) dropped.
        {U'\u066B', "12\u066B5", false, true, 12.5f}, {U'\u066B', "12.5", false, true, 125},
        {U'\u066B', "1\u066C000", false, true, 1000},
        // Bytes that are no character are dropped like any other.
        {'.', "4\xFF" "2\xE2\x80", false, true, 42},
    };
    for (const Case& c : cases) {
        SetDecimalSeparator(c.sep);
        float v = -777;
        EXPECT_EQ(TextToNumber(v, c.text, c.sign), c.ok) << c.text << " sep " << uint32_t(c.sep);
        EXPECT_FLOAT_EQ(v, c.ok ? c.value : -777.0f) << c.text << " sep " << uint32_t(c.sep);
    }
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatNumber("%1.2f", -1.5f), "-1,50");
    SetDecimalSeparator(U'\u066B');
    EXPECT_EQ(FormatNumber("%1.1f", 2.5f), "2\u066B5");
    SetDecimalSeparator(0);
    float v = 0;
    // Too large for single precision: no value, but the caller learns which end was meant.
    int overflow = 0;
    v = 3;
    EXPECT_FALSE(TextToNumber(v, std::string(60, '9'), true, &overflow));
    EXPECT_EQ(overflow, 1);
    EXPECT_FALSE(TextToNumber(v, "-" + std::string(60, '9'), true, &overflow));
    EXPECT_EQ(overflow, -1);
    EXPECT_EQ(v, 3.0f);
    // A minus before the separator with nothing else does not convert: a box says so.
    std::string shown;
    SetInfoBox([&](std::string_view t) { shown = t; });
    EXPECT_FALSE(TextToNumber(v, "-.", true));
    EXPECT_NE(shown.find("EConvertError"), std::string::npos);
    SetInfoBox(nullptr);
}

TEST(NumMngr, DefaultsClampAndNotifications)
{
    TNumMngr m;
    int changes = 0;
    m.setOnChange([&] { ++changes; });
    EXPECT_EQ(m.ValueMin(), 0.0f);
    EXPECT_EQ(m.ValueMax(), 255.0f);
    EXPECT_FALSE(m.IsSigned());
    EXPECT_EQ(m.SetNumber(nullptr, 300), 255.0f);
    EXPECT_EQ(changes, 1);
    m.SetNumber(nullptr, 300);  // 300 differs from 255: reported again
    EXPECT_EQ(changes, 2);
    m.SetNumber(nullptr, 255);  // exactly the value: nothing
    EXPECT_EQ(changes, 2);
    m.SetNumber(nullptr, NAN);  // not a number: nothing stored
    EXPECT_EQ(m.Value(), 255.0f);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(m.IsValueMax());
    EXPECT_FALSE(m.SetValues(nullptr, 5, 10, 1));
    EXPECT_TRUE(m.SetValues(nullptr, 5, -10, 10));
    EXPECT_EQ(m.Value(), 5.0f);
    EXPECT_TRUE(m.IsSigned());
}

// Whole turns are taken off toward zero and the rest moved by one turn where it lies outside, so
// both ends of a range stay where they are; a range that does not hold 0 still gives a value in it.
TEST(NumMngr, WrapTakesWholeTurnsAndKeepsBothEnds)
{
    struct Case {
        float lo, hi, in, out;
    };
    const Case cases[] = {
        {0, 360, 370, 10},        {0, 360, -10, 350},       {0, 360, 360, 0},          {0, 360, 720, 0},
        {0, 360, -360, 0},        {-180, 180, 190, -170},   {-180, 180, -190, 170},    {-180, 180, 180, 180},
        {-180, 180, 540, 180},    {-180, 180, -180, -180},  {-180, 180, -540, -180},   {-180, 180, 270, -90},
        {-180, 180, 400, 40},     {-90, 90, 90, 90},        {-90, 90, 100, -80},       {-50, 50, 50, 50},
        {200, 300, 250, 250},     {200, 300, 310, 210},     {200, 300, 190, 290},      {200, 300, -50, 250},
        {200, 300, 300, 200},     {-300, -200, -250, -250}, {-300, -200, -310, -210},  {-300, -200, 50, -250},
    };
    for (const Case& c : cases) {
        TNumMngr m;
        m.SetValues(nullptr, 1, -1000, 1000);
        m.SetWraps(nullptr, true, c.lo, c.hi);
        m.SetNumber(nullptr, c.in);
        EXPECT_FLOAT_EQ(m.Value(), c.out) << c.lo << ".." << c.hi << " " << c.in;
        EXPECT_FALSE(std::signbit(m.Value()) && m.Value() == 0.0f) << c.lo << ".." << c.hi << " " << c.in;
        EXPECT_FLOAT_EQ(WrapToRange(c.in, c.lo, c.hi), c.out) << c.lo << ".." << c.hi << " " << c.in;
    }
    // A slider at either end of a wrapping range gives that end.
    TNumMngr tilt;
    tilt.SetValues(nullptr, 0, -90, 90);
    tilt.SetWraps(nullptr, true, -90, 90);
    tilt.setPosition(1.0f);
    EXPECT_EQ(tilt.Value(), 90.0f);
    tilt.setPosition(0.0f);
    EXPECT_EQ(tilt.Value(), -90.0f);
    // A wrap range without width never divides: the value is its start.
    TNumMngr z;
    z.SetValues(nullptr, 0, -10, 10);
    z.SetWraps(nullptr, true, 4, 4);
    z.SetNumber(nullptr, 7);
    EXPECT_EQ(z.Value(), 4.0f);
    EXPECT_EQ(z.Position(), 0.0f);
}

TEST(NumMngr, PositionWithAndWithoutCentre)
{
    TNumMngr m;
    m.SetValues(nullptr, 50, 0, 1000);
    m.setUseCenter(true);
    m.setValueCenter(100);
    EXPECT_FLOAT_EQ(m.Position(), 0.25f);
    m.setValue(550);
    EXPECT_FLOAT_EQ(m.Position(), 0.75f);
    m.setPosition(0.25f);
    EXPECT_FLOAT_EQ(m.Value(), 50.0f);
    m.setPosition(0.5f);
    EXPECT_FLOAT_EQ(m.Value(), 100.0f);
    m.setPosition(1.5f);  // written through the clamp
    EXPECT_FLOAT_EQ(m.Value(), 1000.0f);
    // Steps: exactly at the centre up takes the upper step, down the lower; shift times ten.
    m.setAmountLow(1);
    m.setAmountHigh(5);
    m.setValue(100);
    m.Increment(nullptr, false);
    EXPECT_FLOAT_EQ(m.Value(), 105.0f);
    m.setValue(100);
    m.Decrement(nullptr, false);
    EXPECT_FLOAT_EQ(m.Value(), 99.0f);
    m.setValue(100);
    m.Decrement(nullptr, true);
    EXPECT_FLOAT_EQ(m.Value(), 90.0f);
    TNumMngr flat;
    flat.SetValues(nullptr, 3, 3, 3);
    EXPECT_EQ(flat.Position(), 0.0f);  // no width: no division
    flat.setPosition(0.7f);
    EXPECT_EQ(flat.Value(), 3.0f);
}

TEST(NumMngr, SetStringAndOverflowEnds)
{
    TNumMngr m;
    m.SetValues(nullptr, 0, -100, 100);
    int changes = 0;
    m.setOnChange([&] { ++changes; });
    EXPECT_FLOAT_EQ(m.SetString(nullptr, "12x"), 12.0f);
    EXPECT_FLOAT_EQ(m.SetString(nullptr, std::string(50, '9')), 100.0f);
    EXPECT_FLOAT_EQ(m.SetString(nullptr, "-" + std::string(50, '9')), -100.0f);
    EXPECT_EQ(changes, 3);
    EXPECT_FLOAT_EQ(m.SetString(nullptr, "nothing"), -100.0f);
    EXPECT_EQ(changes, 3);
    m.setValueDefault(7);
    m.Reset(nullptr);
    EXPECT_FLOAT_EQ(m.Value(), 7.0f);
}

// Taking a field's text applies the number itself, clamped or brought round as any number set,
// and refreshes every associate: the hue field of -999..999 in 0..360, a rotation of -999..999 in
// -180..180, one of -180..180, and a field that does not wrap, whose text was held to its range
// while it was typed and must still be shown again.
TEST(NumMngr, TakingTheTextAppliesTheNumberItself)
{
    struct Case {
        float min, max;
        bool wrap;
        float wrapMin, wrapMax;
        const char* text;
        float out;
    };
    const Case cases[] = {
        {-999, 999, true, 0, 360, "1000", 280},     {-999, 999, true, 0, 360, "-1000", 80},
        {-999, 999, true, 0, 360, "1080", 0},       {-999, 999, true, 0, 360, "400", 40},
        {-999, 999, true, -180, 180, "1000", -80},  {-999, 999, true, -180, 180, "180", 180},
        {-180, 180, true, -180, 180, "270", -90},   {-180, 180, true, -180, 180, "190", -170},
        {-180, 180, true, -180, 180, "-190", 170},  {-180, 180, true, -180, 180, "400", 40},
        {0, 100, false, 0, 100, "150", 100},        {0, 255, false, 0, 255, "300", 255},
        // An overflowing number stands for the maximum, brought round as any number.
        {-999, 999, true, 0, 360, "99999999999999999999999999999999999999999999999999", 279},
    };
    for (const Case& c : cases) {
        TNumMngr m;
        m.SetValues(nullptr, 0, c.min, c.max);
        m.SetWraps(nullptr, c.wrap, c.wrapMin, c.wrapMax);
        SAssociate field;
        field.m = &m;
        m.Add(&field);
        // The field's typing held the number to the range on the way; a number other than that one
        // shows the field what became of it.
        const float typed = float(std::atof(c.text));
        m.SetNumber(&field, m.Clamp(typed));
        const int shown = typed != m.Value() ? 1 : 0;
        field.updates = 0;
        EXPECT_FLOAT_EQ(m.SetString(&field, c.text), c.out) << c.wrapMin << ".." << c.wrapMax << " " << c.text;
        EXPECT_EQ(field.updates, shown) << c.wrapMin << ".." << c.wrapMax << " " << c.text;
        m.Remove(&field);
    }
}

TEST(NumMngr, AssociatesAreRefreshedButTheSenderAndDetachedAtTheEnd)
{
    std::vector<SAssociate> a(3);
    {
        TNumMngr m;
        for (SAssociate& x : a) {
            x.m = &m;
            m.Add(&x);
        }
        EXPECT_EQ(m.Add(&a[0]), 2);  // listed again: moved to the end
        EXPECT_EQ(m.Add(nullptr), -1);
        m.SetNumber(&a[1], 9);
        EXPECT_EQ(a[0].updates, 1);
        EXPECT_EQ(a[1].updates, 0);
        EXPECT_EQ(a[2].updates, 1);
        m.SetString(&a[1], "4");  // a text applies with no sender: the editor is refreshed too
        EXPECT_EQ(a[1].updates, 1);
        EXPECT_EQ(m.Remove(&a[2]), 1);
        EXPECT_EQ(m.Remove(&a[2]), -1);
        a[2].m = nullptr;
    }
    EXPECT_EQ(a[0].m, nullptr);
    EXPECT_EQ(a[1].m, nullptr);
}

// A handler that rounds what a field typed, or moves the range, while the change is handled leaves
// that field's text alone (the others follow); afterwards every field is refreshed again.
TEST(NumMngr, WhatAHandlerSetsLeavesTheTypingFieldAlone)
{
    std::vector<SAssociate> a(2);
    TNumMngr m;
    m.SetValues(nullptr, 0, -999, 999);
    for (SAssociate& x : a) m.Add(&x);
    m.setOnChange([&] {
        m.setValue(std::floor(m.Value() + 0.5f));
        m.setValueMax(900);
    });
    m.SetNumber(&a[0], 1.2f);
    EXPECT_EQ(m.Value(), 1.0f);
    EXPECT_EQ(m.Typing(), nullptr);
    EXPECT_EQ(a[0].updates, 0);
    EXPECT_EQ(a[1].updates, 3);  // the typed number, the rounded one, the new maximum
    m.setOnChange(nullptr);
    m.setValue(7);
    EXPECT_EQ(a[0].updates, 1);
}

TEST(NumMngr, RangeWritersKeepTheirOrder)
{
    TNumMngr m;
    m.setWrapMin(10);
    m.setValueMin(50);  // raises the wrap start and the value
    EXPECT_EQ(m.WrapMin(), 50.0f);
    EXPECT_EQ(m.Value(), 50.0f);
    m.setValueMax(40);  // lowers the minimum with it
    EXPECT_EQ(m.ValueMin(), 40.0f);
    EXPECT_EQ(m.ValueMax(), 40.0f);
    EXPECT_EQ(m.Value(), 40.0f);
}

// A value is shown rounded as the fields round what they use: halfway goes away from zero
// (1000.5 px is the 1001 px the document gets), never to the even neighbour.
TEST(FormatNumber, RoundsHalfwayAwayFromZero)
{
    const struct {
        const char* pattern;
        float value;
        const char* shown;
    } cases[] = {
        {"%1.0f", 12.6f, "13"},       {"%1.0f", 1000.5f, "1001"},    {"%1.0f", 640.5f, "641"},
        {"%1.0f", 72.5f, "73"},       {"%1.0f", 0.5f, "1"},          {"%1.0f", 2.5f, "3"},
        {"%1.0f", -2.5f, "-3"},       {"%1.0f", 1000.4999f, "1000"}, {"%1.1f", 2.25f, "2.3"},
        {"%1.1f", 2.2499998f, "2.2"}, {"%1.2f", 0.125f, "0.13"},     {"%.1f %%", 12.25f, "12.3 %"},
        {"%1.5g", 1000.5f, "1000.5"}, {"%1.5g", 10000.5f, "10001"},  {"%1.2g", 125.0f, "130"},
        {"%1.3g", 0.5f, "0.5"},       {"%1.1g", 0.25f, "0.3"},       {"%1.6g", 1000.5f, "1000.5"},
        {"%.1f", -0.04f, "0.0"},      {"%1.0f", -0.5f, "-1"},        {"%1.0f", -0.49f, "0"},
        {"%.1f", -0.05f, "-0.1"},     {"%1.2g", -1e-30f, "-0.000000000000000000000000000001"},
        {"%s", 2.0f, "2"},  // a pattern that is not a number's is not used
        // Significant digits in digits, never an exponent a field could not read back.
        {"%1.5g", 1e6f, "1000000"},   {"%1.5g", 1.2345e-5f, "0.000012345"}, {"%.3g %%", 2e7f, "20000000 %"},
        {"%1.5g", -123456.7f, "-123460"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.pattern, c.value), c.shown) << c.pattern << " " << c.value;
}

// What a field shows, it reads back as the number shown, under either separator.
TEST(FormatNumber, WhatIsShownReadsBack)
{
    for (const char32_t sep : {U'.', U','}) {
        SetDecimalSeparator(sep);
        for (const char* pattern : {"%1.0f", "%1.1f", "%1.2f", "%1.5g", "%1.6g", "%0.4g"})
            for (const float v : {0.0f, 2500.5f, -999.0f, 1e6f, 123456.7f, 1.2345e-5f, 0.125f, 3200.0f, -0.04f}) {
                const std::string shown = FormatNumber(pattern, v);
                float read = -777;
                EXPECT_TRUE(TextToNumber(read, shown, true)) << pattern << " " << v;
                EXPECT_EQ(FormatNumber(pattern, read), shown) << pattern << " " << v;
            }
    }
    SetDecimalSeparator(0);
}

// Under the person's locale a field shows its separator and reads back what it shows; the other
// kind of mark is that locale's group separator, dropped, so "1.000" is a thousand where a comma
// is the decimal separator and "1,000" where a point is.
TEST(FormatNumber, ShowsAndReadsTheLocalesSeparator)
{
    const struct {
        const char* locale;
        char sep;
    } cases[] = {{"C", '.'}, {kGermanLocale, ','}, {kRussianLocale, ','}, {"C.UTF-8", '.'},
                 {kFrenchLocale, ','}, {kChineseLocale, '.'}};
    for (const auto& c : cases) {
        ProcessLocale locale(c.locale);
        ASSERT_TRUE(locale.Entered());
        EXPECT_EQ(DecimalSeparator(), char32_t(c.sep)) << c.locale;
        const std::string s = std::string(1, c.sep);
        const std::string other = c.sep == '.' ? "," : ".";
        EXPECT_EQ(FormatNumber("%1.1f", 2.5f), "2" + s + "5") << c.locale;
        EXPECT_EQ(FormatNumber("%1.5g", 225.77778f), "225" + s + "78") << c.locale;
        EXPECT_EQ(FormatNumber("%1.0f", 20000.0f), "20000") << c.locale;  // never grouped
        const struct {
            std::string text;
            float value;
        } reads[] = {{"2" + s + "5", 2.5f}, {"2" + other + "5", 25}, {"1" + other + "000" + s + "5", 1000.5f},
                     {"2" + s + "5" + s + "7", 2.57f}};
        for (const auto& r : reads) {
            float v = 0;
            EXPECT_TRUE(TextToNumber(v, r.text, false)) << c.locale << " " << r.text;
            EXPECT_FLOAT_EQ(v, r.value) << c.locale << " " << r.text;
        }
        float back = 0;
        EXPECT_TRUE(TextToNumber(back, FormatNumber("%1.2f", -0.75f), true));
        EXPECT_FLOAT_EQ(back, -0.75f) << c.locale;
    }
}

}  // namespace
