// Test helper: BMP files decoded by stb_image (Debian's libstb-dev), a decoder that is not the SDK's.
#pragma once

#include "image_test_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One test program includes this once, so the decoder's code lives here.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace kztest {

// A decoded file as 8-bit R, G, B, rows top first.
struct DecodedBmp {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Red, green and blue of one pixel.
    std::vector<int> at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The file at path, or an empty record and a test failure when stb_image
// cannot decode it.
inline DecodedBmp decode_bmp(const std::string& path) {
    const std::vector<std::uint8_t> file = read_whole_file(path);
    DecodedBmp out;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &out.width, &out.height, &channels, 3);
    if (pixels == nullptr) {
        ADD_FAILURE() << "stb_image cannot decode " << path << ": " << stbi_failure_reason();
        return out;
    }
    out.rgb.assign(pixels, pixels + 3 * static_cast<std::size_t>(out.width) * out.height);
    stbi_image_free(pixels);
    return out;
}

}  // namespace kztest
