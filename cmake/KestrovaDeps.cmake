# Libraries the code calls. scripts/setup installs each of them.
find_package(ZLIB REQUIRED)
kestrova_link(kestrova_platform ZLIB::ZLIB)
# Qt Core under the settings store and the local sockets of the single instance; Qt Gui for the
# names of keys and the clipboard shared with other programs.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Network)
kestrova_link(kestrova_platform Qt6::Core Qt6::Gui Qt6::Network)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
kestrova_link(kestrova_platform PNG::PNG JPEG::JPEG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
kestrova_link(kestrova_core PkgConfig::PCRE2)
# Glyph outlines and metrics of the installed fonts (platform/fonts), vertical alternates.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
kestrova_link(kestrova_platform Freetype::Freetype Fontconfig::Fontconfig PkgConfig::HARFBUZZ)
# The user interface.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets PrintSupport)
kestrova_link(kestrova_gui Qt6::Widgets Qt6::PrintSupport)
# The window system's entry in the toolkit's private headers: the pen's release that a pen leaving
# the tablet with its tip down never sends goes in there (shell/ui/pointer_buttons).
kestrova_link(kestrova_gui Qt6::GuiPrivate)
# The keyboard-shortcut file.
find_package(pugixml REQUIRED)
kestrova_link(kestrova_gui pugixml::pugixml)
# What the keys of the X keyboard type in the layout in force (platform/key_layout), and the X
# connection that tells whether an X display answers at start (platform/window_system).
pkg_check_modules(XKBCOMMON_X11 REQUIRED IMPORTED_TARGET xkbcommon-x11 xkbcommon xcb)
kestrova_link(kestrova_platform PkgConfig::XKBCOMMON_X11)
# Scanners.
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
kestrova_link(kestrova_platform PkgConfig::SANE)
# platform/scanner keeps the drivers' threads from asynchronous cancellation: its definition of the
# call that asks for it must be the one their libraries bind to when SANE loads them.
target_link_options(kestrova_platform INTERFACE "LINKER:--export-dynamic-symbol=pthread_setcanceltype")
