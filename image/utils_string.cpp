/*
 * Cuts and joins paths, copies UTF-16 text to the heap, and scans zero-terminated text for blanks,
 * decimal numbers and single characters.
 */
#include "image/utils_string.h"

#include "image/utils_memory.h"

std::string ExtractFileTitle(std::string_view path)
{
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The dot is searched only after the folder is cut off, so "/a.b/pic" gives "pic", and
    // "x.tar.gz" loses just ".gz".
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

char16_t* StrNewW(const char16_t* text)
{
    if (text == nullptr)
        return nullptr;
    size_t len = 0;
    while (text[len] != 0)
        ++len;
    void* block = nullptr;
    if (!TryGetMem(block, (len + 1) * sizeof(char16_t)))
        return nullptr;
    auto* copy = static_cast<char16_t*>(block);
    // i <= len takes the terminator along, which the len + 1 in the allocation makes room for.
    for (size_t i = 0; i <= len; ++i)
        copy[i] = text[i];
    return copy;
}

int SkipSpaces(const char*& p)
{
    int n = 0;
    while (*p == ' ') {
        ++p;
        ++n;
    }
    return n;
}

bool ParseUIntA(const char* p, uint32_t& value, int& used)
{
    value = 0;
    used = 0;
    // p is this function's own copy, so the caller's pointer stays put and used tells how far to
    // advance: two blanks and "42," give value 42 and used 4.
    const int blanks = SkipSpaces(p);
    if (!IsDigitA(*p))
        return false;
    int digits = 0;
    uint32_t v = 0;
    while (IsDigitA(p[digits])) {
        v = v * 10u + uint32_t(p[digits] - '0');
        ++digits;
    }
    value = v;
    used = blanks + digits;
    return true;
}

int StrIndexOfA(const char* s, char c)
{
    int i = 0;
    while (s[i] != 0 && s[i] != c)
        ++i;
    return i;
}
