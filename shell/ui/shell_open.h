// Opening a file or a web page with the desktop's own program for it.
#pragma once

#include <string>

// The file with the program the desktop associates with it; false when none could be started.
bool ShellOpen(const std::string& path);
// The page in the desktop's web browser; false when none could be started.
bool OpenWebPage(const std::string& url);

// The maker's pages (outside endpoints).
inline constexpr char kWebHomePage[] = "https://www.fernquill.example/kestrova/";
inline constexpr char kWebHelpPage[] = "https://www.fernquill.example/kestrova/help/";
inline constexpr char kWebSiteName[] = "Kestrova";
