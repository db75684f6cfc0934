// The process's locale switched as the toolkit sets it at start from the environment (LC_ALL): the
// C library's locale, number conversions included, and the toolkit's default locale; both are put
// back at the end. A locale missing on the machine fails the test that asked for it, loudly, since
// a test that quietly ran under C would prove nothing.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <string>

class TProcessLocale {
public:
    explicit TProcessLocale(const char* name) : m_qt(QLocale())
    {
        const char* was = std::setlocale(LC_ALL, nullptr);
        m_c = was ? was : "C";
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
        if (!m_ok) {
            ADD_FAILURE() << "the locale " << name
                          << " is missing on this machine: scripts/setup makes it with localedef";
            return;
        }
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~TProcessLocale()
    {
        std::setlocale(LC_ALL, m_c.c_str());
        QLocale::setDefault(m_qt);
    }
    TProcessLocale(const TProcessLocale&) = delete;
    TProcessLocale& operator=(const TProcessLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    QLocale m_qt;
    std::string m_c;
    bool m_ok = false;
};
