#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesk::assets {

// One compiled-in file of the UI build output, compressed as one Brotli stream.
struct asset_entry {
    std::string_view key; // "/" + path relative to the build output
    std::span<const std::uint8_t> data;
};

// The table generated at build time from ui/dist.
std::span<const asset_entry> ui_asset_table();

} // namespace vesk::assets
