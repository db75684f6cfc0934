// Flat image files (BMP, JPEG, PNG, and the composite picture of a PSD file) opened as a new 32-bit
// image, rows top-down, with the file's resolution. The decoder is chosen by the extension,
// without regard to case.
#pragma once

#include <memory>
#include <string>

class TMTC;
class TProgressDlg;

// nullptr for an unknown extension or a file that cannot be decoded; dpi (when given) receives
// the file's dots per inch, 0 when it states none, pulled in to what a document holds
// (ClampDocumentDpi); statedDpi (when given) the resolution as the file states it.
std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi, int* statedDpi = nullptr);

// The composite picture of a ".psd" file (nullptr for another extension or a damaged file); the
// progress display is not used.
std::unique_ptr<TMTC> LoadPsdMergedImage(const std::string& path, TProgressDlg* progress);

// The image kinds LoadImageFile knows, by extension.
enum class eImportKind { none, bmp, jpeg, png, psd };
eImportKind ImportKindOfPath(const std::string& path);
