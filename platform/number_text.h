// Numbers in the texts the program reads from the system (the kernel's processor clock, a scanner
// option's value). Those texts write a period for the decimal point whatever the person's locale,
// where the C library's strtod would stop at it under a locale with a decimal comma.
#pragma once

#include <string_view>

namespace platform {

// The number at the start of `text` after blanks, read as the C locale reads it under any locale
// (an optional sign, digits, a period, an exponent); what follows it is left. False when no number
// is there.
bool ReadCNumber(std::string_view text, double& out);

}  // namespace platform
