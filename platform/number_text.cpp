#include "platform/number_text.h"

#include <charconv>

namespace platform {

bool ReadCNumber(std::string_view text, double& out)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    // from_chars takes a minus but no plus, which strtod takes too.
    if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (ec != std::errc()) return false;
    out = v;
    return true;
}

}  // namespace platform
