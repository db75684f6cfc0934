// Tiny channels written as rows of bytes, top row first, and read back the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/channel.h"

namespace kestrova_test {

using ByteRows = std::vector<std::vector<uint8_t>>;

inline std::unique_ptr<TChannel> ChannelFrom(const ByteRows& rows)
{
    auto ch = std::make_unique<TChannel>(int32_t(rows.empty() ? 0 : rows[0].size()), int32_t(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            *ch->seek(int32_t(x), int32_t(y)) = rows[y][x];
    return ch;
}

inline ByteRows Rows(const TChannel& ch)
{
    ByteRows rows(size_t(ch.Height()), std::vector<uint8_t>(size_t(ch.Width())));
    for (int32_t y = 0; y < ch.Height(); ++y)
        for (int32_t x = 0; x < ch.Width(); ++x)
            rows[size_t(y)][size_t(x)] = *ch.seek(x, y);
    return rows;
}


}  // namespace kestrova_test
