/*
 * Checks that reading a number from text and finding the clock in a processor listing give the
 * same results under the C, German and Russian locales.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include "tests/process_locale.h"
#include "platform/clock.h"

using namespace platform;

namespace {

// The kernel's listing writes its clock with a period under every locale.
TEST(NumberText, ReadsThePeriodPointedTextsOfTheSystemUnderEveryLocale)
{
    // The two clocks differ, so the expected 2400.625 shows that the first processor's is taken.
    const char* cpuinfo = "processor\t: 0\nmodel name\t: a processor\ncpu MHz\t\t: 2400.625\ncache size\t: 512 KB\n"
                          "processor\t: 1\ncpu MHz\t\t: 800.000\n";
    struct Case {
        const char* text;
        bool found;
        double value;
    };
    // Each expected value is exact in binary (2400.625 is 2400 + 5/8), so the checks can compare
    // with plain equality.
    const Case cases[] = {{" 2400.625", true, 2400.625}, {"\t+0.5 KB", true, 0.5}, {"-1.25e2", true, -125},
                          {"7", true, 7},                {"", false, 0},          {" ,5", false, 0},
                          {"x1.5", false, 0}};
    for (const char* name : {"C", kGermanLocale, kRussianLocale}) {
        ProcessLocale locale(name);
        // Without the locale in force, the round would prove nothing about it.
        ASSERT_TRUE(locale.Entered());
        EXPECT_EQ(ClockMHzOfCpuInfo(cpuinfo), 2400.625) << name;
        EXPECT_EQ(ClockMHzOfCpuInfo("processor\t: 0\n"), 0) << name;
        for (const Case& c : cases) {
            double v = -1;
            EXPECT_EQ(ReadCNumber(c.text, v), c.found) << name << " '" << c.text << "'";
            if (c.found) {
                EXPECT_EQ(v, c.value) << name << " '" << c.text << "'";
            }
        }
    }
}

}  // namespace
