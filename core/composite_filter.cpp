#include "core/composite_filter.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__) && !defined(VANTAREX_SCALAR_FILTER)
#include <emmintrin.h>
#endif

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double hue_step = 0.5235988; // 30 degrees of colour-burst phase per hue number

// Signal levels of the four luminance rows, in units of white - blank: each
// hue square wave swings between the low and the high level.
constexpr float low_levels[4] = {-0.12f, 0.0f, 0.31f, 0.72f};
constexpr float high_levels[4] = {0.40f, 0.68f, 1.0f, 1.0f};

// Hue that each combination of emphasis bits (red 1, green 2, blue 4) tints
// towards; all three together only darken.
constexpr int emphasis_tint[8] = {0, 6, 10, 8, 2, 4, 0, 0};

// The standard YIQ decoder: I and Q coefficient for red, green and blue.
constexpr float standard_decoder[6] = {0.956f, 0.621f, -0.272f, -0.647f, -1.105f, 1.702f};

// The three pixels of a colour cell: where their taps start in the run of
// seven shifted kernels, the sign of the chroma carrier, and the weights of
// the four chroma terms.
struct pixel_phase_t {
    int kernel_offset;
    float h;
    float k0, k1, k2, k3;
};
constexpr pixel_phase_t pixel_phases[3] = {
    {353, 1.0f, 1.0f, 1.0f, 0.6667f, 0.0f},
    {22, -1.0f, 0.3333f, 1.0f, 1.0f, 0.3333f},
    {154, 1.0f, 0.0f, 0.6667f, 1.0f, 1.0f},
};

enum { kernel_size = 66, kernel_count = 7, taps = 14 };

// A packed word holds red, green and blue as 10-bit fields at bits 21, 11 and
// 1 (twice the channel value). Taps are stored less 512 per channel and the
// correction step puts it back once, so that six taps sum to 512 + the
// channel's value, of which the clamp shows 512-767 as 0-255.
constexpr uint32_t tap_bias = 0x40100400;
constexpr uint32_t clamp_bits = 0x20280A02;

// Temporaries of one table build.
struct build_record_t {
    float coef_i[3][3]; // [burst phase][red, green, blue]
    float coef_q[3][3];
    float chroma_leak_term;
    float luma_leak_term;
    float kernels[kernel_count * kernel_size];
};

// Stores a double as float without overflowing the conversion.
float to_float(double v) {
    if (v > 3.0e38) return 3.0e38f;
    if (v < -3.0e38) return -3.0e38f;
    return float(v);
}

// Truncates toward zero into the 10-bit range of a packed channel. Extreme
// setups can push a channel outside it (or make it NaN); saturating keeps
// those from spilling into the neighbouring channel.
uint32_t channel(double v) {
    if (!(v > 0)) return 0; // also NaN
    if (v >= 1023) return 1023;
    return uint32_t(v);
}

// Only nonsense settings make a kernel's denominator or sum zero.
double ratio(double a, double b) {
    return b != 0 ? a / b : 0.0;
}

uint32_t pack(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 20) | (g << 10) | b;
}

// Saturates the three channels of a packed sum at once: a channel whose value
// lies outside 512-767 becomes 0 below and all ones above.
uint32_t clamp_packed(uint32_t s) {
    uint32_t m = (s >> 9) & 0x00300C03;
    return (s | (clamp_bits - m)) & (clamp_bits - 2 * m);
}

void build_kernels(const composite_setup_t& p, float* kernels) {
    // Luma: a windowed, rolled-off low-pass.
    double luma[33];
    {
        double rc = 1 + 0.032 * p.luma_rolloff;
        double rc32 = std::pow(rc, 32);
        double x = ((p.luma_cutoff + 1) * (p.luma_cutoff + 1) + 1) * 0.019634955;
        const double y = 0.19634955;
        double sum = 0;
        for (int k = -16; k <= 16; k++) {
            double tap;
            if (k == 0 && rc32 >= 0.981 && rc32 <= 1.056) {
                tap = 32; // the closed form is 0/0 here
            } else {
                double ckx = std::cos(k * x);
                tap = ratio(1 - rc * ckx - rc32 * std::cos(32 * k * x) +
                                rc * rc32 * std::cos(31 * k * x),
                            1 - 2 * rc * ckx + rc * rc) -
                      0.5;
            }
            int i = k + 16;
            tap *= 0.42 - 0.5 * std::cos(i * y) + 0.08 * std::cos(2 * i * y);
            luma[i] = tap;
            sum += tap;
        }
        for (double& t : luma) t = ratio(t, sum);
    }

    // Chroma: a Gaussian, with the even and the odd taps each summing to 1 so
    // that both carrier phases pass at the same gain.
    double chroma[33];
    {
        double b = p.chroma_width;
        if (p.chroma_width < 0) b = -46.153847 * std::pow(p.chroma_width, 8);
        double r = -0.03125 + 0.0203125 * b;
        double sums[2] = {0, 0};
        for (int j = -16; j <= 16; j++) {
            chroma[j + 16] = std::exp(r * j * j);
            sums[(j + 16) & 1] += chroma[j + 16];
        }
        for (int i = 0; i < 33; i++) chroma[i] = ratio(chroma[i], sums[i & 1]);
    }

    float run[kernel_size];
    for (int i = 0; i < 33; i++) {
        run[i] = to_float(chroma[i]);
        run[33 + i] = to_float(luma[i]);
    }

    // Seven copies shifted by eighths of a sample, for the output pixels that
    // fall between input samples.
    for (int k = 0; k < kernel_count; k++) {
        double t = 0.875 - 0.125 * k;
        for (int n = 0; n < kernel_size; n++) {
            double before = n > 0 ? run[n - 1] : 0.0;
            kernels[k * kernel_size + n] = to_float((1 - t) * before + t * run[n]);
        }
    }
}

struct yiq_t {
    double y, i, q;
};

// The colour a code stands for, through the decoder's standard matrix and
// back, in units of 1/256 with the luma offset by 512.5.
yiq_t color_model(int code, const composite_setup_t& p, double gamma) {
    int hue = code & 15;
    int row = (code >> 4) & 3;
    int emphasis = (code >> 6) & 7;

    double lo = low_levels[row];
    double hi = high_levels[row];
    if (hue == 0) lo = hi;      // greys at the high level
    if (hue == 13) hi = lo;     // greys at the low level
    if (hue >= 14) lo = hi = 0; // black

    double y = (lo + hi) / 2;
    double amplitude = (hi - lo) / 2;
    double angle = (hue - 3) * hue_step;
    double i = amplitude * std::sin(angle);
    double q = amplitude * std::cos(angle);

    // Emphasis attenuates the signal during some of the colour phases: darker,
    // and tinted away from the emphasised colours. Hues 14 and 15 are the
    // blanking level and stay as they are.
    if (emphasis != 0 && hue <= 13) {
        if (emphasis == 7) {
            y = y * 0.8972087 - 0.0884607;
        } else {
            double w = hi * 0.10300499 + 0.0391419;
            y -= w / 2;
            if (emphasis > 2 && emphasis != 4) {
                w *= 0.6;
                y -= w;
            }
            double tint = (emphasis_tint[emphasis] - 3) * hue_step;
            i += w * std::sin(tint);
            q += w * std::cos(tint);
        }
    }

    y = y * (p.luma_gain / 2 + 1) + p.luma_offset / 2;
    double rgb[3] = {y + 0.956 * i + 0.621 * q, y - 0.272 * i - 0.647 * q,
                     y - 1.105 * i + 1.702 * q};
    for (double& x : rgb) x = x * (gamma * x - gamma + 1);
    double r = rgb[0], g = rgb[1], b = rgb[2];
    return {(0.299 * r + 0.587 * g + 0.114 * b) * 256 + 512.5,
            (0.596 * r - 0.275 * g - 0.321 * b) * 256, (0.212 * r - 0.523 * g + 0.311 * b) * 256};
}

// Pair average of packed words (bias included) that drops each channel's low
// bit first, so that no carry crosses into the neighbouring channel.
uint32_t packed_average(uint32_t a, uint32_t b) {
    return (a + b - ((a ^ b) & 0x200802)) >> 1;
}

} // namespace

Composite_Filter::~Composite_Filter() {
    delete[] storage;
}

emu_error_t Composite_Filter::allocate_table() {
    if (table) return nullptr;
    storage = new (std::nothrow) uint32_t[table_slack + color_count * entry_words];
    if (!storage) return err_out_of_memory;
    std::memset(storage, 0, table_slack * sizeof *storage);
    table = storage + table_slack;
    return nullptr;
}

emu_error_t Composite_Filter::prepare() {
    if (emu_error_t err = allocate_table()) return err;
    return configure(composite_setup_t());
}

emu_error_t Composite_Filter::configure(const composite_setup_t& params) {
    if (emu_error_t err = allocate_table()) return err;
    setup_ = params;

    // Negative crops would read outside the rows; crops larger than the
    // picture leave nothing to convert.
    crop_left = params.crop_left > 0 ? params.crop_left : 0;
    crop_top = params.crop_top > 0 ? params.crop_top : 0;
    int32_t crop_right = params.crop_right > 0 ? params.crop_right : 0;
    int32_t crop_bottom = params.crop_bottom > 0 ? params.crop_bottom : 0;
    if (crop_left > input_width) crop_left = input_width;
    if (crop_top > input_height) crop_top = input_height;
    if (crop_right > input_width) crop_right = input_width;
    if (crop_bottom > input_height) crop_bottom = input_height;
    // 261: the three black pixels written after pixel 255 and two more of the
    // margin may still feed the last chunk.
    int32_t width = 261 - crop_right - crop_left;
    chunk_count = width > 0 ? width / 6 : 0;
    int32_t height = input_height - crop_bottom - crop_top;
    line_count = height > 0 ? height : 0;

    table_key_t key = {};
    const double values[10] = {params.phase_shift, params.chroma_gain,  params.luma_gain,
                               params.luma_offset, params.luma_rolloff, params.gamma_adjust,
                               params.luma_cutoff, params.chroma_leak,  params.luma_leak,
                               params.chroma_width};
    std::memcpy(key.values, values, sizeof values);
    key.average_bursts = params.average_bursts != 0;
    key.custom_coefficients = params.decoder_coefficients != nullptr;
    std::memcpy(key.coefficients,
                params.decoder_coefficients ? params.decoder_coefficients : standard_decoder,
                sizeof key.coefficients);

    if (!table_built || !(key == built_key)) {
        build_table(key);
        built_key = key;
        table_built = true;
        builds++;
    }
    if (params.rgb_out) write_rgb(params.rgb_out);
    return nullptr;
}

void Composite_Filter::build_table(const table_key_t& key) {
    composite_setup_t p;
    p.phase_shift = key.values[0];
    p.chroma_gain = key.values[1];
    p.luma_gain = key.values[2];
    p.luma_offset = key.values[3];
    p.luma_rolloff = key.values[4];
    p.gamma_adjust = key.values[5];
    p.luma_cutoff = key.values[6];
    p.chroma_leak = key.values[7];
    p.luma_leak = key.values[8];
    p.chroma_width = key.values[9];

    build_record_t rec;
    rec.chroma_leak_term = to_float(1 + (p.chroma_leak > 0 ? p.chroma_leak * 0.5 : p.chroma_leak));
    rec.luma_leak_term = to_float(1 + p.luma_leak);
    build_kernels(p, rec.kernels);

    // Decoder matrices for the three burst phases, each turned a further 120
    // degrees (the colour subcarrier moves by a third of a cycle per line).
    // The built-in matrix is applied turned back by 15 degrees.
    {
        double angle = p.phase_shift * pi;
        if (!key.custom_coefficients) angle -= 0.2617994;
        double s = 1 + p.chroma_gain;
        double d = s * std::cos(angle);
        double e = s * std::sin(angle);
        for (int b = 0; b < 3; b++) {
            for (int k = 0; k < 3; k++) {
                double ci = key.coefficients[2 * k];
                double cq = key.coefficients[2 * k + 1];
                rec.coef_i[b][k] = to_float(d * ci - e * cq);
                rec.coef_q[b][k] = to_float(d * cq + e * ci);
            }
            double nd = -0.5 * d + 0.866025 * e;
            double ne = -0.866025 * d - 0.5 * e;
            d = nd;
            e = ne;
        }
    }

    double gamma;
    {
        double c = 0.13329995 - p.gamma_adjust * 0.5;
        gamma = std::pow(std::fabs(c), 0.73);
        if (c < 0) gamma = -gamma;
    }

    bool merge = key.average_bursts || (p.chroma_leak <= -1 && p.luma_leak <= -1);

    for (int code = 0; code < color_count; code++) {
        uint32_t* entry = table + code * entry_words;
        yiq_t c = color_model(code, p, gamma);

        // The colour a flat field of this code must show.
        {
            uint32_t ch[3];
            for (int k = 0; k < 3; k++)
                ch[k] = channel(c.y + rec.coef_q[0][k] * c.q + rec.coef_i[0][k] * c.i);
            if (ch[2] > 992) ch[2] = 992;
            exact_colors[code] = pack(ch[0], ch[1], ch[2]) * 2;
        }

        double luma = c.y - 512.5;
        double i = c.i;
        double q = c.q;
        for (int b = 0; b < 3; b++) {
            for (int ph = 0; ph < 3; ph++) {
                const pixel_phase_t& pp = pixel_phases[ph];
                double l = luma * rec.luma_leak_term * pp.h;
                double mi = pp.k2 * (i - l);
                double oi = pp.k0 * (i + l);
                double uq = pp.k3 * (q - l);
                double wq = pp.k1 * (q + l);
                double hh = pp.h * rec.chroma_leak_term;
                double pa = pp.k3 * (luma - q * hh);
                double pb = pp.k1 * (luma + q * hh);
                double pc = pp.k2 * (luma - i * hh);
                double pd = pp.k0 * (luma + i * hh);

                int r = pp.kernel_offset;
                for (int t = 0; t < taps; t++) {
                    const float* k = rec.kernels + r;
                    double ey = k[36] * pa + k[34] * pb + k[35] * pc + k[33] * pd + 512.5;
                    double fq = k[3] * uq + k[1] * wq;
                    double gi = k[2] * mi + k[0] * oi;
                    uint32_t ch[3];
                    for (int n = 0; n < 3; n++)
                        ch[n] = channel(ey + fq * rec.coef_q[b][n] + gi * rec.coef_i[b][n]);
                    entry[burst_words * b + taps * ph + t] =
                        2 * pack(ch[0], ch[1], ch[2]) - tap_bias;
                    r = r < 396 ? r + 65 : r - 398;
                }
            }
            double ni = -0.5 * i + 0.866025 * q;
            double nq = -0.866025 * i - 0.5 * q;
            i = ni;
            q = nq;
        }
        entry[126] = 0;
        entry[127] = 0;

        if (merge) {
            for (int n = 0; n < burst_words; n++) {
                uint32_t x0 = entry[n] + tap_bias;
                uint32_t x1 = entry[burst_words + n] + tap_bias;
                uint32_t x2 = entry[2 * burst_words + n] + tap_bias;
                entry[n] = packed_average(x1, x0) - tap_bias;
                entry[burst_words + n] = packed_average(x2, x1) - tap_bias;
                entry[2 * burst_words + n] = packed_average(x2, x0) - tap_bias;
            }
        }

        // Rounding in the taps would leave flat areas slightly off: give each
        // output position's six taps the exact colour, spreading the error
        // over four of them.
        uint32_t want = exact_colors[code];
        for (int b = 0; b < 3; b++) {
            uint32_t* w = entry + burst_words * b;
            uint32_t* p0 = w;
            uint32_t* p1 = w + taps;
            uint32_t* p2 = w + 2 * taps;
            for (int x = 0; x < 7; x++) {
                uint32_t sum = p0[x] + p0[x + 7] + p1[x + 5] + p1[(x + 12) % 14] + p2[x + 3] +
                               p2[(x + 10) % 14];
                uint32_t err = want - sum;
                uint32_t g = (((err + 0x401004) >> 2) & 0x1FE7F9FE) - 0x10040100;
                p0[x] += err - 3 * g;
                p0[x + 7] += g;
                p1[x + 5] += g;
                p2[x + 3] += g;
            }
        }
    }
}

void Composite_Filter::write_rgb(uint8_t* rgb_out) const {
    for (int code = 0; code < color_count; code++) {
        uint32_t v = clamp_packed(exact_colors[code]);
        rgb_out[code * 3 + 0] = uint8_t(v >> 21);
        rgb_out[code * 3 + 1] = uint8_t(v >> 11);
        rgb_out[code * 3 + 2] = uint8_t(v >> 1);
    }
}

const uint32_t* Composite_Filter::kernel(int color_code, int burst_phase) const {
    if (!table) return nullptr;
    return table + (color_code & (color_count - 1)) * entry_words +
           burst_words * floor_mod(burst_phase, 3);
}

namespace {

// Input pixel j sits in colour cell floor((j - 1) / 3) at phase (j - 1) mod 3,
// so pixel 0 is the last pixel of the cell before the first (cell -1,
// phase 2). Its taps start at output pixel 7 x cell + 2 x phase.
constexpr int pixel_cell(int j) {
    return floor_div(j - 1, 3);
}
constexpr int pixel_phase(int j) {
    return floor_mod(j - 1, 3);
}
constexpr int pixel_offset(int j) {
    return 7 * pixel_cell(j) + 2 * pixel_phase(j);
}

// A chunk is input pixels 6n + 1 .. 6n + 6 and output pixels 14n .. 14n + 13.
// Output u of the chunk takes tap u - offset of each of the chunk's pixels
// that has reached it, and the remaining tap of the previous chunk's pixel in
// the same position.
static_assert(pixel_offset(0) == -3 && pixel_phase(0) == 2);
static_assert(pixel_offset(6 + 1) == 14 + pixel_offset(1));

#if defined(__SSE2__) && !defined(VANTAREX_SCALAR_FILTER)

// Four outputs at a time: register k holds outputs 4k .. 4k + 3 of the chunk
// (the last register's upper two are not stored). A pixel's taps for a
// register are one unaligned load; where the register straddles the pixel's
// first output, the lanes before it come from the previous chunk's pixel.
// Those loads reach up to three words before an entry, hence the table slack.
template <int k, int m>
inline __m128i tap_lanes(const uint32_t* const* cur, const uint32_t* const* prev) {
    constexpr int offset = pixel_offset(1 + m);
    constexpr int word = taps * pixel_phase(1 + m) - offset + 4 * k;
    auto load = [](const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    if constexpr (4 * k >= offset) {
        return load(cur[m] + word);
    } else if constexpr (4 * k + 3 < offset) {
        return load(prev[m] + word + taps);
    } else {
        constexpr int first = offset - 4 * k; // first lane taken from this chunk's pixel
        const __m128i mask =
            _mm_set_epi32(first <= 3 ? -1 : 0, first <= 2 ? -1 : 0, first <= 1 ? -1 : 0, 0);
        return _mm_or_si128(_mm_and_si128(mask, load(cur[m] + word)),
                            _mm_andnot_si128(mask, load(prev[m] + word + taps)));
    }
}

template <int k>
inline __m128i output_lanes(const uint32_t* const* cur, const uint32_t* const* prev) {
    __m128i s =
        _mm_add_epi32(_mm_add_epi32(tap_lanes<k, 0>(cur, prev), tap_lanes<k, 1>(cur, prev)),
                      _mm_add_epi32(tap_lanes<k, 2>(cur, prev), tap_lanes<k, 3>(cur, prev)));
    s = _mm_add_epi32(s, _mm_add_epi32(tap_lanes<k, 4>(cur, prev), tap_lanes<k, 5>(cur, prev)));

    // clamp_packed and to_rgb565 on four lanes, minus 0x8000 so that the signed
    // pack to 16 bits keeps every value.
    const __m128i bits = _mm_set1_epi32(int(clamp_bits));
    __m128i m = _mm_and_si128(_mm_srli_epi32(s, 9), _mm_set1_epi32(0x00300C03));
    __m128i v = _mm_and_si128(_mm_or_si128(s, _mm_sub_epi32(bits, m)),
                              _mm_sub_epi32(bits, _mm_add_epi32(m, m)));
    __m128i px =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 13), _mm_set1_epi32(0xF800)),
                                  _mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0x07E0))),
                     _mm_and_si128(_mm_srli_epi32(v, 4), _mm_set1_epi32(0x001F)));
    return _mm_sub_epi32(px, _mm_set1_epi32(0x8000));
}

inline void output_chunk(uint16_t* out, const uint32_t* const* cur, const uint32_t* const* prev) {
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    __m128i low = _mm_xor_si128(
        _mm_packs_epi32(output_lanes<0>(cur, prev), output_lanes<1>(cur, prev)), flip);
    __m128i high = _mm_xor_si128(
        _mm_packs_epi32(output_lanes<2>(cur, prev), output_lanes<3>(cur, prev)), flip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), high);
    uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(high, 8)));
    std::memcpy(out + 12, &last, 4);
}

#else

// The top 5, 6 and 5 bits of the clamped red, green and blue bytes.
inline uint16_t to_rgb565(uint32_t s) {
    uint32_t v = clamp_packed(s);
    return uint16_t(((v >> 13) & 0xF800) | ((v >> 8) & 0x07E0) | ((v >> 4) & 0x001F));
}

template <int u, int m>
inline uint32_t tap(const uint32_t* const* cur, const uint32_t* const* prev) {
    constexpr int offset = pixel_offset(1 + m);
    constexpr int word = taps * pixel_phase(1 + m) + u - offset;
    if constexpr (u >= offset)
        return cur[m][word];
    else
        return prev[m][word + taps];
}

template <int u>
inline uint16_t output_pixel(const uint32_t* const* cur, const uint32_t* const* prev) {
    return to_rgb565(tap<u, 0>(cur, prev) + tap<u, 1>(cur, prev) + tap<u, 2>(cur, prev) +
                     tap<u, 3>(cur, prev) + tap<u, 4>(cur, prev) + tap<u, 5>(cur, prev));
}

template <int... u>
inline void output_pixels(uint16_t* out, const uint32_t* const* cur, const uint32_t* const* prev,
                          std::integer_sequence<int, u...>) {
    ((out[u] = output_pixel<u>(cur, prev)), ...);
}

inline void output_chunk(uint16_t* out, const uint32_t* const* cur, const uint32_t* const* prev) {
    output_pixels(out, cur, prev, std::make_integer_sequence<int, taps>());
}

#endif

} // namespace

void Composite_Filter::convert_picture(uint8_t* picture_start, long row_stride, int chroma_phase,
                                       const uint16_t color_codes[256], void* out,
                                       long out_pitch) const {
    if (!table || !picture_start || !color_codes || !out) return;

    int burst = setup_.average_bursts ? 0 : floor_mod(chroma_phase, 3);
    uint8_t* row = picture_start + crop_top * row_stride;
    uint8_t* out_row = static_cast<uint8_t*>(out);
    for (int y = 0; y < line_count; y++) {
        // The pixels just past the picture are decoded too, as black.
        row[256] = row[257] = row[258] = black_index;

        const uint32_t* base = table + burst_words * burst;
        const uint8_t* in = row + crop_left;
        auto kernel_of = [&](int pixel) {
            return base + (color_codes[pixel] & (color_count - 1)) * entry_words;
        };

        // Before pixel 0 the line is black.
        const uint32_t* black = base + 0x0F * entry_words;
        const uint32_t* prev[6] = {black, black, black, black, black, kernel_of(in[0])};
        const uint32_t* cur[6];
        uint16_t* dst = reinterpret_cast<uint16_t*>(out_row);
        for (int n = 0; n < chunk_count; n++) {
            const uint8_t* px = in + 6 * n + 1;
            for (int m = 0; m < 6; m++) cur[m] = kernel_of(px[m]);
            output_chunk(dst, cur, prev);
            for (int m = 0; m < 6; m++) prev[m] = cur[m];
            dst += taps;
        }

        burst = burst == 2 ? 0 : burst + 1;
        row += row_stride;
        out_row += out_pitch;
    }
}
