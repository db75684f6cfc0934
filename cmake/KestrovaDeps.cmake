# Libraries the code calls. scripts/setup installs each of them.
find_package(ZLIB REQUIRED)
kestrova_link(kestrova_platform ZLIB::ZLIB)
find_package(Qt6 REQUIRED COMPONENTS Core)
kestrova_link(kestrova_platform Qt6::Core)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
kestrova_link(kestrova_platform PNG::PNG JPEG::JPEG)
