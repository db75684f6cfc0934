// Opening a file or a web page with the desktop's own program for it.
#pragma once

#include <functional>
#include <string>

// The file with the program the desktop associates with it; false when none could be started.
bool ShellOpen(const std::string& path);
// The page in the desktop's web browser; false when none could be started.
bool OpenWebPage(const std::string& url);

// What hands an address (a page, or a file's file:// address) to the desktop and says whether it
// was taken; none gives the desktop's own services back. Tests put in one that fails or records.
using TDesktopOpener = std::function<bool(const std::string& url)>;
void SetDesktopOpener(TDesktopOpener opener);

// The maker's pages (outside endpoints).
inline constexpr char kWebHomePage[] = "https://www.fernquill.example/kestrova/";
inline constexpr char kWebHelpPage[] = "https://www.fernquill.example/kestrova/help/";
inline constexpr char kWebSiteName[] = "Kestrova";
