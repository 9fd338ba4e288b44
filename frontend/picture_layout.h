// Where the picture lands in the area the window gives it and how its pixels
// are spread there, for the view and for screenshots taken as the picture is
// shown. The composite video's 602 x 240 shows each row twice as tall as its
// columns are wide (602 x 480 at the smallest whole size); the console's
// sharp 256 x 240 pixels are 8:7 wide, as a television shows them, or square
// with integer scaling so that every pixel is a whole block.
#pragma once

#include <cstdint>
#include <vector>

struct picture_shape_t {
    int width, height;               // the picture's own pixels
    int aspect_width, aspect_height; // the proportions it is shown in
};

constexpr picture_shape_t composite_shape = {602, 240, 602, 480};
constexpr picture_shape_t sharp_shape = {256, 240, 256 * 8, 240 * 7};
constexpr picture_shape_t sharp_square_shape = {256, 240, 256, 240};

// The shape the view settings call for.
picture_shape_t shown_shape(bool composite_video, bool integer_scaling);

struct picture_rect_t {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The largest rectangle of the shape's proportions inside area_width x
// area_height, centred. With integer scaling its height is a whole multiple
// of the picture's rows (and, for square pixels, its width of the columns);
// an area too small for even one multiple gets the plain fit. Empty for an
// empty area.
picture_rect_t fit_picture(int area_width, int area_height, picture_shape_t shape,
                           bool integer_scaling);

// Spreads a picture over a larger or smaller one, each target pixel taking the
// source pixel under its centre: no smoothing, so sharp pixels stay sharp.
// The column table is built only when the sizes change; converting a frame
// allocates nothing.
class Picture_Scaler {
public:
    // 0xFFRRGGBB pixels, pitches in bytes.
    void scale(const uint32_t* in, int in_width, int in_height, long in_pitch, uint32_t* out,
               int out_width, int out_height, long out_pitch);
    // RGB 5-6-5 pixels (the composite filter's) widened to 0xFFRRGGBB.
    void scale(const uint16_t* in, int in_width, int in_height, long in_pitch, uint32_t* out,
               int out_width, int out_height, long out_pitch);

private:
    std::vector<int> source_column; // for each output column
    std::vector<uint32_t> row;      // one source row, widened
    int columns_for[2] = {-1, -1};  // the input and output widths the table is for

    void prepare(int in_width, int out_width);
};
