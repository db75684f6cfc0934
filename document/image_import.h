// Flat image files (BMP, JPEG, PNG) opened as a new 32-bit image, rows top-down, with the file's
// resolution. The decoder is chosen by the extension, without regard to case; PSD composites come
// with the PSD code.
#pragma once

#include <memory>
#include <string>

class TMTC;

// nullptr for an unknown extension or a file that cannot be decoded; dpi (when given) receives
// the file's dots per inch, 0 when it states none.
std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi);

// The image kinds LoadImageFile knows, by extension.
enum class eImportKind { none, bmp, jpeg, png, psd };
eImportKind ImportKindOfPath(const std::string& path);
