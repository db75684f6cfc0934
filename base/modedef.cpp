#include "base/modedef.h"

#include "base/ascii_text.h"

namespace {

struct ExtKind {
    const char* ext;
    frmtType kind;
};

// Order matters only in that the first match decides; extensions are distinct.
constexpr ExtKind kExtensions[] = {
    {".wpb", frmtWPB}, {".wpe", frmtWPE}, {".kvi", frmtKVI}, {".kes", frmtKES},   {".ke5", frmtKE5},
    {".jxe", frmtKE5}, {".ke4", frmtKE4}, {".jx4", frmtKE4}, {".ke3", frmtKE3},   {".jx3", frmtKE3},
    {".bmp", frmtBMP}, {".jpg", frmtJPEG}, {".jpeg", frmtJPEG}, {".jpe", frmtJPEG},
    // The JPEG loaders also accept these; an open dialog offering them must route them there.
    {".jif", frmtJPEG}, {".jfif", frmtJPEG}, {".jfi", frmtJPEG},
    {".png", frmtPNG}, {".psd", frmtPSD},
};

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

frmtType GetFormatTypeByExt(const std::string& path)
{
    // Only the file name's own dot counts, not one in a folder name.
    const auto sep = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return frmtUnknown;
    const std::string ext = path.substr(dot);
    for (const ExtKind& e : kExtensions) {
        if (EqualsIgnoreCase(ext, e.ext))
            return e.kind;
    }
    return frmtUnknown;
}

TImageSizePosition LegacyAnchorToAnchor(pgType pos)
{
    static constexpr uint8_t kTranspose[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    return pos < pgtMaxNum ? TImageSizePosition(kTranspose[pos]) : ispCenterMiddle;
}
