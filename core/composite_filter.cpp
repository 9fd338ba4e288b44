#include "core/composite_filter.h"

#include <cmath>
#include <cstring>
#include <new>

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
    using composite_detail::table_slack, composite_detail::table_tail;
    storage = new (std::nothrow) uint32_t[table_slack + color_count * entry_words + table_tail];
    if (!storage) return err_out_of_memory;
    std::memset(storage, 0, table_slack * sizeof *storage);
    table = storage + table_slack;
    std::memset(table + color_count * entry_words, 0, table_tail * sizeof *storage);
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
        uint32_t v = composite_detail::clamp_packed(exact_colors[code]);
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

composite_path_t Composite_Filter::fastest_path() {
    if (path_available(composite_path_t::avx2)) return composite_path_t::avx2;
    if (path_available(composite_path_t::sse2)) return composite_path_t::sse2;
    return composite_path_t::scalar;
}

bool Composite_Filter::path_available(composite_path_t path) {
    switch (path) {
    case composite_path_t::scalar: return true;
    case composite_path_t::sse2: return composite_detail::convert_row_sse2 != nullptr;
    case composite_path_t::avx2:
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // The check also needs the system to save the 256-bit registers. The
        // init makes it safe from static constructors, which may run before
        // the runtime has read the processor's features.
        if (!composite_detail::convert_row_avx2) return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

bool Composite_Filter::use_path(composite_path_t path) {
    if (!path_available(path)) return false;
    path_ = path;
    return true;
}

void Composite_Filter::convert_picture(uint8_t* picture_start, long row_stride, int chroma_phase,
                                       const uint16_t color_codes[256], void* out,
                                       long out_pitch) const {
    if (!table || !picture_start || !color_codes || !out) return;

    composite_detail::row_converter_t convert_row = composite_detail::convert_row_scalar;
    if (path_ == composite_path_t::sse2) convert_row = composite_detail::convert_row_sse2;
    if (path_ == composite_path_t::avx2) convert_row = composite_detail::convert_row_avx2;

    // Each picture byte's entry at the burst phases of the frame's first three
    // rows, once per frame rather than once per pixel. Averaging only fixes
    // the first row's phase: the merged phases still differ.
    int first_burst = setup_.average_bursts ? 0 : floor_mod(chroma_phase, 3);
    const uint32_t* entries[3][256];
    const uint32_t* black[3];
    for (int b = 0; b < 3; b++) {
        const uint32_t* base = table + burst_words * ((first_burst + b) % 3);
        for (int i = 0; i < 256; i++)
            entries[b][i] = base + (color_codes[i] & (color_count - 1)) * entry_words;
        black[b] = base + 0x0F * entry_words;
    }

    uint8_t* row = picture_start + crop_top * row_stride;
    uint8_t* out_row = static_cast<uint8_t*>(out);
    int burst = 0; // rows since the last one at first_burst
    for (int y = 0; y < line_count; y++) {
        // The pixels just past the picture are decoded too, as black.
        row[256] = row[257] = row[258] = black_index;
        convert_row(entries[burst], black[burst], row + crop_left, chunk_count,
                    reinterpret_cast<uint16_t*>(out_row));
        burst = burst == 2 ? 0 : burst + 1;
        row += row_stride;
        out_row += out_pitch;
    }
}
