# Libraries the code calls. scripts/setup installs each of them.
find_package(ZLIB REQUIRED)
kestrova_link(kestrova_platform ZLIB::ZLIB)
