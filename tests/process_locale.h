// Puts the test process under a named locale as the toolkit does when it starts from LANG and
// LC_ALL: the C library's conversions through setlocale(LC_ALL, ...) and the toolkit's own through
// QLocale::setDefault. The locale before comes back when the guard ends. A machine that lacks the
// locale fails the test with its name (scripts/setup makes the ones the tests use), rather than let
// the test pass without ever having run under it.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) : name_(name), before_(std::setlocale(LC_ALL, nullptr))
    {
        entered_ = std::setlocale(LC_ALL, name) != nullptr;
        if (entered_) QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~ProcessLocale()
    {
        std::setlocale(LC_ALL, before_.c_str());
        QLocale::setDefault(defaultBefore_);
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    // Use as ASSERT_TRUE(locale.Entered()).
    testing::AssertionResult Entered() const
    {
        if (entered_) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the locale " << name_
                                           << " is missing on this machine; scripts/setup makes it";
    }

private:
    std::string name_;
    std::string before_;
    QLocale defaultBefore_;
    bool entered_ = false;
};

// The locales the tests write and read under: a decimal comma in the first three, and under the
// Turkish one a capital I whose small letter is not i.
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
inline constexpr const char* kRussianLocale = "ru_RU.UTF-8";
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";
// Its Cyrillic letters have forms of their own in some faces.
inline constexpr const char* kSerbianLocale = "sr_RS.UTF-8";
// A decimal comma and a narrow no-break space between groups of digits.
inline constexpr const char* kFrenchLocale = "fr_FR.UTF-8";
// A decimal comma and a point between groups of digits.
inline constexpr const char* kGreekLocale = "el_GR.UTF-8";
// A decimal point and a comma between groups of digits.
inline constexpr const char* kChineseLocale = "zh_CN.UTF-8";

// A file the program writes under a locale with a decimal comma holds the bytes it holds under C,
// and what either wrote reads the same under the other. `write` makes the file under the locale in
// force and gives its bytes; `readAndWrite` reads the given bytes under the locale in force and
// writes what it read again, so that a value read differently shows as different bytes.
inline void ExpectTheSameFileUnderEveryLocale(const std::function<std::vector<uint8_t>()>& write,
                                              const std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>& readAndWrite)
{
    std::vector<uint8_t> plain, again;
    {
        ProcessLocale c("C");
        plain = write();
        again = readAndWrite(plain);
        ASSERT_FALSE(plain.empty());
        ASSERT_FALSE(again.empty());
    }
    for (const char* name : {kGermanLocale, kRussianLocale, kFrenchLocale}) {
        std::vector<uint8_t> there;
        {
            ProcessLocale locale(name);
            ASSERT_TRUE(locale.Entered());
            there = write();
            EXPECT_TRUE(there == plain) << "written under " << name;
            EXPECT_TRUE(readAndWrite(plain) == again) << "written under C, read under " << name;
        }
        ProcessLocale c("C");
        EXPECT_TRUE(readAndWrite(there) == again) << "written under " << name << ", read under C";
    }
}
