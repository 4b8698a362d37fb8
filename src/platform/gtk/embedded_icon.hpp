#pragma once

#include <cstdint>
#include <span>

namespace vesk::platform {

// The 32×32 RGBA application icon as PNG bytes, compiled in.
std::span<const std::uint8_t> window_icon_png();

} // namespace vesk::platform
