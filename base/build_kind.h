#pragma once
// What kind of build this is, for the few places whose memory handling must step aside for a
// checker: the address sanitizer keeps freed memory out of use to catch late readers, so memory
// the program would keep for reuse goes back at once there, and allocator figures are its own.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
