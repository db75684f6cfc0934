#include "image/channel_draw.h"

#include "image/channel.h"

namespace {

void blendPut(TChannel& target, int32_t x, int32_t y, uint8_t value, uint8_t alpha)
{
    target.kv11_PixelPut(x, y, value, alpha);
}

fptrChannelPixelPut g_channelPixelPut = blendPut;

}  // namespace

void SetChannelPixelPut(fptrChannelPixelPut put) { g_channelPixelPut = put != nullptr ? put : blendPut; }

fptrChannelPixelPut GetChannelPixelPut() { return g_channelPixelPut; }

void SetInteriorFull(uint8_t* dst, bool edge)
{
    if (!edge)
        *dst = 255;
}
