// Writes the program's icon as the PNG files of an icon theme, one per size the windows use, so
// that the installed desktop entry and the file manager show the icon the windows carry:
// <folder>/hicolor/<n>x<n>/apps/kestrova.png. The build runs it; the install copies the theme.
//
//   make_icon_files <folder>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QString>

#include "shell/ui/program_icon.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon_files <folder>\n");
        return 2;
    }
    bool ok = true;
    for (int side : kProgramIconSides) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / size / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string file = (folder / "kestrova.png").string();
        if (!ProgramIconImage(side).save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "make_icon_files: cannot write %s\n", file.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
