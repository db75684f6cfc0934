// An image file opened as a new document: the headless part of what the document window does
// when a BMP, JPEG, PNG or PSD picture is opened. The picture becomes the one layer of a new
// document of its size (cut to the largest paper), and the recording starts with it as an image
// event, so that playing the recording rebuilds the same document.
#pragma once

#include <cstdint>
#include <string>

class TMTC;
class TPaper;
struct SOlyHeader;
struct sSize;

// Builds the document in paper from image (resolution dpi, caption name). With the header of a
// pasted layer the canvas takes the header's view size, the layer its attributes and title, and
// the recording both. False when the paper cannot be made or the image is empty.
bool BuildDocumentFromImage(TPaper& paper, const std::string& name, const TMTC& image, int32_t dpi,
                            const SOlyHeader* hdr = nullptr, const std::string* title = nullptr);

// Reads the image file at path (the kind by its extension, as LoadImageFile chooses) into a new
// document in paper, the same document BuildDocumentFromImage makes of the picture LoadImageFile
// gives. A PNG file is decoded straight into the layer. False for a file that cannot be read as
// the image its name says; paper is then to be discarded. pictureSize, when given, receives the
// size of the picture in the file, larger than the document's where the picture was cut.
bool OpenImageFileAsDocument(TPaper& paper, const std::string& path, const std::string& name,
                             sSize* pictureSize = nullptr);
