// The screen tone of a document's strokes and fills: the tone manager bound to the document (the
// tool palette's while painting, playback's own while a recording plays), the pixel pipeline's tone
// step through it, and what the recorder reads of its current pattern.

#include <algorithm>

#include "brush/tone_mngr.h"
#include "brush/tone_set_file.h"
#include "base/text_encoding.h"
#include "document/paper.h"
#include "document/paper_stroke.h"

void TPaper::setToneMngr(const CToneMngr* tones) { strokeState().toneMngr = tones; }

const CToneMngr* TPaper::getToneMngr() const { return strokeState().toneMngr; }

uint32_t CPaperStrokePipeline::effectScreenTone(int32_t x, int32_t y, uint32_t a) const
{
    const CToneMngr* tones = m_paper.getToneMngr();
    return tones != nullptr ? tones->effectScreenTone(x, y, a) : a;
}

bool CPaperRecordSource::toneState(SEvToneSource& out) const
{
    const CToneMngr* tones = m_paper.getToneMngr();
    const auto* pat = dynamic_cast<const CPat8*>(tones != nullptr ? tones->getCurPat() : nullptr);
    if (pat == nullptr) return false;
    const auto* tone = dynamic_cast<const CPat8Tone*>(pat);
    out.serial = uint32_t(pat->ID());
    out.objType = pat->getObjType();
    out.negative = pat->Nega();
    out.density = tone != nullptr ? tone->Tone().percent : 0.0f;
    out.zoom = uint16_t(std::clamp(pat->Zoom(), 0, 0xFFFF));
    out.ofs = pat->Offset();
    if (tone != nullptr)
        MakeToneChunkRecord(out.itemRecord, *tone);
    else
        MakePatChunkRecord(out.itemRecord, *pat);
    const std::vector<uint8_t> name = Utf8ToUtf16LE(pat->Name());
    out.name.clear();
    for (size_t i = 0; i + 1 < name.size(); i += 2) out.name.push_back(char16_t(name[i] | (name[i + 1] << 8)));
    const TChannel& img = pat->Image();
    out.width = img.Width();
    out.height = img.Height();
    // The picture in the channel's memory order, as the tone set file stores it.
    out.pixels.assign(img.Buffer(), img.Buffer() + img.getImageDataBytes());
    return true;
}
