#pragma once
// A picture read back from a renderer, its pixels looked up as 0xRRGGBB.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/renderer.h"

namespace ek::test {

struct ScreenPicture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

// The renderer's picture of the draw list as it stands.
inline ScreenPicture read_picture(Renderer& r) {
    ScreenPicture p;
    EXPECT_TRUE(r.read_pixels(p.rgba, p.w, p.h));
    return p;
}

}  // namespace ek::test
