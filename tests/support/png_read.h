// Reads a PNG file back as packed RGB bytes, to check pictures we wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

inline bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *w = int(image.width);
    *h = int(image.height);
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

// RGB 5-6-5 widened as the PNG writer widens it: each field's top bits
// repeated below it.
inline std::vector<uint8_t> widen_rgb565(const uint16_t* pixels, int w, int h, long pitch_bytes) {
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * h * 3);
    for (int y = 0; y < h; y++) {
        const auto* row = reinterpret_cast<const uint8_t*>(pixels) + y * pitch_bytes;
        for (int x = 0; x < w; x++) {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            out.push_back(uint8_t(r << 3 | r >> 2));
            out.push_back(uint8_t(g << 2 | g >> 4));
            out.push_back(uint8_t(b << 3 | b >> 2));
        }
    }
    return out;
}
