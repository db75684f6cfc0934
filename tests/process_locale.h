// Puts the test process under a named locale as the toolkit does when it starts from LANG and
// LC_ALL: the C library's conversions through setlocale(LC_ALL, ...) and the toolkit's own through
// QLocale::setDefault. The locale before comes back when the guard ends. A machine that lacks the
// locale fails the test with its name (scripts/setup makes the ones the tests use), rather than let
// the test pass without ever having run under it.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <string>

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

// The locales the tests write and read under: a decimal comma in each, and under the Turkish one a
// capital I whose small letter is not i.
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
inline constexpr const char* kRussianLocale = "ru_RU.UTF-8";
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";
