// Pictures, layer attributes, the copied area and text through the clipboard shared with other
// programs. A copy is built whole and put at once, so the clipboard holds exactly the formats of
// the last copy; every format read back from it is checked before use, as it may come from any
// program.
//
// Formats: the picture as image data (other programs receive it as PNG, BMP and the like); the
// layer attributes as "application/x-kestrova-layer-attr": the layer chunk "KLYR" with the
// clipboard flag set in its header, then the UTF-16 title; the copied area as
// "application/x-kestrova-clip-box": x, y, width, height as four little-endian 32-bit integers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/chunk_layer.h"
#include "image/geometry.h"
#include "platform/clipboard.h"

class CLayerData;
class TMTC;

inline constexpr char kMimeLayerAttr[] = "application/x-kestrova-layer-attr";
inline constexpr char kMimeClipBox[] = "application/x-kestrova-clip-box";
inline constexpr char kMimePng[] = "image/png";
inline constexpr char kMimeBmp[] = "image/bmp";
inline constexpr size_t kClipBoxBytes = 16;
// The chunk header and the layer header before the title.
inline constexpr size_t kLayerAttrTitleOffset = 8 + kOlyHeaderBytes;

// One copy's formats, put on the clipboard by commit.
class TClipboardCopy {
public:
    // The box of the image (clipped to it) as an opaque picture, or with its alpha.
    bool putImage(const TMTC& image, const sBox& box, bool alpha);
    bool putLayerAttr(const CLayerData& layer);
    void putClipBox(const sBox& box);
    bool commit();

    const platform::ClipboardContent& content() const { return m_content; }

private:
    platform::ClipboardContent m_content;
};

// The layer attribute bytes of a layer, and their reading: the tag, a size field above 71 that
// the data holds, the header, and the title up to its zero or the end of the data. The header's
// sizes and position are brought into the ranges a document can hold.
std::vector<uint8_t> EncodeLayerAttr(const CLayerData& layer);
bool ParseLayerAttr(const uint8_t* data, size_t size, SOlyHeader& hdr, std::string& title);
// The box of the clip-box bytes; false for fewer than 16 bytes.
bool ParseClipBox(const uint8_t* data, size_t size, sBox& box);

// ---- reading the clipboard ----

bool ClipboardHasImage();
bool ClipboardHasText();
bool HasLayerAttrFormat();
// The clipboard's picture as a new image: PNG and BMP bytes through the program's own checked
// readers, other forms as the window system decodes them; opaque unless the layer attributes
// came with it. nullptr when there is none or it cannot be read.
std::unique_ptr<TMTC> GetClipboardImage();
bool GetLayerAttrFromClipboard(SOlyHeader& hdr, std::string& title);
bool GetClipBoxFromClipboard(sBox& box);

bool SetClipboardText(const std::string& text);
std::string GetClipboardText();
