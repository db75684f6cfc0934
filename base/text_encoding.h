// Names and texts stored in the program's files: UTF-16 little-endian in the current records,
// the Japanese ANSI code page (CP932) in older ones, UTF-8 inside the program. The conversions go
// through iconv; a byte sequence that does not decode becomes U+FFFD and decoding goes on, so a
// damaged name never stops a file from loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// UTF-16LE bytes (n bytes; an odd last byte is ignored) up to the first zero character.
std::string Utf16LEToUtf8(const uint8_t* p, size_t n);
// The UTF-16LE bytes of a UTF-8 text, without terminator.
std::vector<uint8_t> Utf8ToUtf16LE(const std::string& utf8);
// CP932 bytes (n bytes) up to the first zero byte.
std::string Cp932ToUtf8(const uint8_t* p, size_t n);
// The CP932 bytes of a UTF-8 text; a character the code page lacks becomes "?".
std::vector<uint8_t> Utf8ToCp932(const std::string& utf8);
