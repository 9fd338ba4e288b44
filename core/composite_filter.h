// The picture as a television decodes the console's signal. The console
// sends no RGB, only a composite signal: each 9-bit colour code (colour 0-63
// and the three emphasis bits of $2001) stands for a run of signal levels,
// and decoding a row of 256 pixels gives 602 RGB 5-6-5 pixels (7 for each 3),
// with the soft luma and the colour fringes where neighbouring pixels meet.
//
// The table does the signal arithmetic for every colour code in advance, so
// that an output pixel is six 32-bit additions and one packed clamp.
#pragma once

#include <cstdint>

#include "core/nes_types.h"

struct composite_setup_t {
    double phase_shift = 0; // decoder hue rotation, in units of pi
    double chroma_gain = 0; // chroma scaled by 1 + chroma_gain
    double luma_gain = 0;
    double luma_offset = 0;
    double luma_rolloff = 0; // luma kernel roll-off
    double gamma_adjust = 0;
    double luma_cutoff = 0;     // luma kernel cut-off
    double chroma_leak = 0;     // chroma picked up as luma
    double luma_leak = 0;       // luma picked up as chroma
    double chroma_width = 0;    // chroma kernel width
    int32_t average_bursts = 1; // non-zero: average the three burst phases, ignore the frame's
    // I and Q coefficient for red, green and blue; null for the standard matrix.
    const float* decoder_coefficients = nullptr;
    // When set, configure writes the 512 colours there as RGB bytes (512 x 3).
    uint8_t* rgb_out = nullptr;
    int32_t crop_left = 0;   // input pixels skipped at the left
    int32_t crop_top = 0;    // input rows skipped at the top
    int32_t crop_right = 0;  // input pixels dropped at the right
    int32_t crop_bottom = 0; // input rows dropped at the bottom
};

// The loops that convert a row: plain C++, four output pixels per step with
// SSE2, eight with AVX2. All give the same pixels.
enum class composite_path_t { scalar, sse2, avx2 };

namespace composite_detail {

// Converts one row into 14 x chunk_count pixels. entries[byte] is the entry,
// at the row's burst phase, of the colour code that a picture byte shows;
// black that of colour $0F. in is the row's pixel 0, with the pixels past 255
// already black. Reads up to table_slack words before an entry's burst and
// table_tail words past the table's end.
using row_converter_t = void (*)(const uint32_t* const* entries, const uint32_t* black,
                                 const uint8_t* in, int chunk_count, uint16_t* out);

void convert_row_scalar(const uint32_t* const* entries, const uint32_t* black, const uint8_t* in,
                        int chunk_count, uint16_t* out);
// Null where the build has no such loop.
extern const row_converter_t convert_row_sse2;
extern const row_converter_t convert_row_avx2;

// Saturates the three channels of a packed sum at once: a channel whose value
// lies outside 512-767 becomes 0 below and all ones above.
constexpr uint32_t clamp_bits = 0x20280A02;
constexpr uint32_t clamp_packed(uint32_t s) {
    uint32_t m = (s >> 9) & 0x00300C03;
    return (s | (clamp_bits - m)) & (clamp_bits - 2 * m);
}

enum {
    table_slack = 8, // zero words in front of the table: wide loads start before an entry
    table_tail = 8,  // and after it: the last entry's last loads run past its end
};

} // namespace composite_detail

class Composite_Filter {
public:
    enum {
        color_count = 512, // 9-bit colour codes
        entry_words = 128, // per colour: 3 burst phases x 3 pixel phases x 14 taps, 2 unused
        burst_words = 42,
        table_bytes = color_count * entry_words * 4,
        input_width = 256,
        input_height = 240,
        black_index = 252, // palette entry the facade keeps at colour $0F
    };

    Composite_Filter() = default;
    ~Composite_Filter();
    Composite_Filter(const Composite_Filter&) = delete;
    Composite_Filter& operator=(const Composite_Filter&) = delete;

    // Allocates the table and configures the default parameters.
    emu_error_t prepare();

    // Takes the parameters and (re)builds the table if a parameter that shapes
    // it changed; crop and rgb_out alone never cause a rebuild. Fails only when
    // called before prepare and the table cannot be allocated.
    emu_error_t configure(const composite_setup_t& params);

    // Converts one frame record (frame_report_t, core/nes_emu.h: picture_start,
    // row_stride, chroma_phase, color_codes) into output_height() rows of
    // output_width() RGB 5-6-5 pixels, out_pitch bytes apart. A record without
    // a picture (null picture_start) leaves out untouched. A template only so
    // that the filter needs none of the machine's headers.
    template <class Frame> void convert_frame(const Frame& frame, void* out, long out_pitch) {
        convert_picture(frame.picture_start, frame.row_stride, frame.chroma_phase,
                        frame.color_codes, out, out_pitch);
    }

    // The same from the record's fields. The three bytes after pixel 255 of each
    // converted row are set to black_index (they lie in the row's right margin).
    void convert_picture(uint8_t* picture_start, long row_stride, int chroma_phase,
                         const uint16_t color_codes[256], void* out, long out_pitch) const;

    int output_width() const { return 14 * chunk_count; }
    int output_height() const { return line_count; }
    // The last parameters; its two pointers were only read during configure.
    const composite_setup_t& setup() const { return setup_; }

    // Read-only view of the table: the 42 tap words of a colour code for one
    // burst phase, word 14 x pixel phase + tap. Null before prepare.
    const uint32_t* kernel(int color_code, int burst_phase) const;
    // How often the table has been built; for checking that an unchanged setup
    // reuses it.
    int table_builds() const { return builds; }

    // Whether this build and this processor can run a path.
    static bool path_available(composite_path_t path);
    // The fastest available path, which a new filter uses.
    static composite_path_t fastest_path();
    // Makes convert_picture use path, for comparing the paths; false (and no
    // change) when the path is not available.
    bool use_path(composite_path_t path);
    composite_path_t path() const { return path_; }

private:
    // The parameters the table depends on, with the decoder coefficients copied
    // so that a caller changing the floats behind the same pointer is noticed.
    struct table_key_t {
        double values[10];
        int32_t average_bursts;
        bool custom_coefficients;
        float coefficients[6];
        bool operator==(const table_key_t&) const = default;
    };

    emu_error_t allocate_table();
    void build_table(const table_key_t& key);
    void write_rgb(uint8_t* rgb_out) const;

    uint32_t* storage = nullptr; // the table with its slack before and after
    uint32_t* table = nullptr;
    uint32_t exact_colors[color_count] = {}; // each colour as a packed word, for rgb_out
    composite_setup_t setup_;
    table_key_t built_key = {};
    bool table_built = false;
    int builds = 0;
    int32_t crop_left = 0;
    int32_t crop_top = 0;
    int32_t chunk_count = 0; // groups of 6 input pixels, 14 output pixels
    int32_t line_count = 0;
    composite_path_t path_ = fastest_path();
};
