// The document's gradient line. Points are kept in 16.16 fixed point, as recordings state them.
#include "document/paper.h"

void TPaper::setGradation(const sPos& p0, const sPos& p1)
{
    // The shift of the 32-bit pattern: a point far beyond any paper wraps as it always did.
    auto fx = [](int32_t v) { return int32_t(uint32_t(v) << 16); };
    setGradationFX({fx(p0.x), fx(p0.y)}, {fx(p1.x), fx(p1.y)});
}

void TPaper::setGradationFX(const sPos& p0, const sPos& p1)
{
    FGradFX0 = p0;
    FGradFX1 = p1;
}

void TPaper::getGradationFX(sPos& p0, sPos& p1) const
{
    p0 = FGradFX0;
    p1 = FGradFX1;
}
