// Facts about the machine and the user that the program reads once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct LocaleInfo {
    uint32_t codePage;  // the ANSI code page the locale implies (932 Japanese, 949 Korean, 1252 ...)
    uint32_t localeId;  // the locale id (1041 Japanese, 1042 Korean, 1033 US English ...)
};

// Derived from the process locale (LC_ALL, LC_CTYPE, LANG), e.g. "ja_JP.UTF-8" gives 932 / 1041.
LocaleInfo ProcessLocale();
// From a locale's name (language, region, charset, modifier: "sr_RS.UTF-8@latin"): the id of its
// language in its region and script, else of its language, else the id of a locale with none
// (0x1000); the C and POSIX locales are US English.
LocaleInfo LocaleFromName(const std::string& name);

std::string DocumentsFolder();   // the user's documents folder, no trailing separator
std::string CommonDataFolder();  // data folder shared by all users
std::string TempFolder();        // with a trailing separator
std::string ProgramFolder();     // folder of the running program, no trailing separator
std::string ProgramName();       // file name of the running program
int32_t OsVersion();             // kernel major x 100 + minor
int32_t MonitorCount();          // at least 1

bool FileExists(const std::string& path);

}  // namespace platform

namespace platform {

// Size of the primary screen. Headless runs have none; the window layer sets the real one at
// start-up before the profile is loaded.
void SetPrimaryScreenSize(int32_t width, int32_t height);
void PrimaryScreenSize(int32_t& width, int32_t& height);

}  // namespace platform
