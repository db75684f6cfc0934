// The letters of the program's own texts (file extensions, switches, the keywords of the text
// palettes) matched without regard to case as the C locale matches them, under every locale: the C
// library's tolower leaves "I" as it is under a Turkish locale, where the small letter of I is the
// dotless one, so that "PICTURE.KVI" would be no document there.
#pragma once

#include <filesystem>
#include <string>

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string AsciiLowered(std::string s)
{
    for (char& c : s) c = AsciiLower(c);
    return s;
}

// A path's extension with its dot, in small letters: what the program tells its file kinds by.
inline std::string AsciiLoweredExtension(const std::string& path)
{
    return AsciiLowered(std::filesystem::path(path).extension().string());
}
