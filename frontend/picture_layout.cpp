#include "frontend/picture_layout.h"

#include <cstring>

#include "frontend/rgb565.h"

namespace {

// The source pixel under the centre of target pixel i of n.
inline int nearest(int i, int n, int source_n) {
    return int((2 * int64_t(i) + 1) * source_n / (2 * int64_t(n)));
}

template <class T> const T* row_at(const T* base, long pitch, int y) {
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + pitch * y);
}
template <class T> T* row_at(T* base, long pitch, int y) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(base) + pitch * y);
}

} // namespace

picture_shape_t shown_shape(bool composite_video, bool integer_scaling) {
    if (composite_video) return composite_shape;
    return integer_scaling ? sharp_square_shape : sharp_shape;
}

picture_rect_t fit_picture(int area_width, int area_height, picture_shape_t shape,
                           bool integer_scaling) {
    picture_rect_t r;
    if (area_width <= 0 || area_height <= 0 || shape.aspect_width <= 0 || shape.aspect_height <= 0)
        return r;
    int64_t w = area_width, h = area_height;
    // The side that runs out first sets the size; the other follows it.
    if (w * shape.aspect_height <= h * shape.aspect_width)
        h = w * shape.aspect_height / shape.aspect_width;
    else
        w = h * shape.aspect_width / shape.aspect_height;
    if (integer_scaling && shape.height > 0) {
        const int64_t k = h / shape.height;
        const int64_t kw = k * shape.height * shape.aspect_width / shape.aspect_height;
        if (k >= 1 && kw <= area_width) {
            h = k * shape.height;
            w = kw;
        }
    }
    r.width = int(w);
    r.height = int(h);
    r.x = int((area_width - w) / 2);
    r.y = int((area_height - h) / 2);
    return r;
}

void Picture_Scaler::prepare(int in_width, int out_width) {
    if (columns_for[0] == in_width && columns_for[1] == out_width) return;
    // A new size, not a new frame.
    source_column.resize(size_t(out_width));
    for (int x = 0; x < out_width; x++) source_column[size_t(x)] = nearest(x, out_width, in_width);
    row.resize(size_t(in_width));
    columns_for[0] = in_width;
    columns_for[1] = out_width;
}

namespace {

// Each output row from the source row under it, that row first widened to
// 0xFFRRGGBB by `widen` (into `row` unless it needs none); a row that shows
// the same source row again is a copy of the one above.
template <class Pixel, class Widen>
void scale_rows(const Pixel* in, int in_width, int in_height, long in_pitch, uint32_t* out,
                int out_width, int out_height, long out_pitch,
                const std::vector<int>& source_column, std::vector<uint32_t>& row, Widen widen) {
    int done = -1;
    for (int y = 0; y < out_height; y++) {
        uint32_t* o = row_at(out, out_pitch, y);
        const int source_y = nearest(y, out_height, in_height);
        if (source_y == done) {
            std::memcpy(o, row_at(out, out_pitch, y - 1), size_t(out_width) * 4);
            continue;
        }
        const uint32_t* wide = widen(row_at(in, in_pitch, source_y), row.data(), in_width);
        if (out_width == in_width)
            std::memcpy(o, wide, size_t(out_width) * 4);
        else
            for (int x = 0; x < out_width; x++) o[x] = wide[source_column[size_t(x)]];
        done = source_y;
    }
}

} // namespace

void Picture_Scaler::scale(const uint32_t* in, int in_width, int in_height, long in_pitch,
                           uint32_t* out, int out_width, int out_height, long out_pitch) {
    if (in_width <= 0 || in_height <= 0 || out_width <= 0 || out_height <= 0) return;
    prepare(in_width, out_width);
    scale_rows(in, in_width, in_height, in_pitch, out, out_width, out_height, out_pitch,
               source_column, row, [](const uint32_t* r, uint32_t*, int) { return r; });
}

void Picture_Scaler::scale(const uint16_t* in, int in_width, int in_height, long in_pitch,
                           uint32_t* out, int out_width, int out_height, long out_pitch) {
    if (in_width <= 0 || in_height <= 0 || out_width <= 0 || out_height <= 0) return;
    prepare(in_width, out_width);
    scale_rows(in, in_width, in_height, in_pitch, out, out_width, out_height, out_pitch,
               source_column, row, [](const uint16_t* r, uint32_t* wide, int n) {
                   convert_565_row(r, wide, n);
                   return static_cast<const uint32_t*>(wide);
               });
}
