// String and path helpers, and the scanner for decimal numbers in ANSI text that the reader of
// text palettes uses. Paths are UTF-8 with '/' as the delimiter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file name without folder and extension ("/a/b/pic.kvi" gives "pic").
std::string ExtractFileTitle(std::string_view path);

// folder, a '/' when it does not end in one, then name. An empty folder gives name alone.
std::string JoinPath(std::string_view folder, std::string_view name);

// A heap copy of a zero-terminated UTF-16 string with its terminator; nullptr for a nullptr text
// or when memory is short. The caller releases it with FreeMem.
char16_t* StrNewW(const char16_t* text);

// Advances p over blanks (0x20 only) and returns how many.
int SkipSpaces(const char*& p);

constexpr bool IsDigitA(char c)
{
    return c >= '0' && c <= '9';
}

// Skips blanks, then reads a run of decimal digits (value * 10 + digit, wrapping modulo 2^32).
// used receives the blanks plus digits consumed. No digit: false, value 0 and used 0.
bool ParseUIntA(const char* p, uint32_t& value, int& used);

// The index of the first c in the zero-terminated s, or the length of s when c does not occur.
int StrIndexOfA(const char* s, char c);
