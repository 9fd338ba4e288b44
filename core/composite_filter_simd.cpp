// The composite filter's row loops. Each row is converted a chunk at a time:
// six input pixels feed fourteen output pixels, and the five pixels of the
// chunk before still reach into the chunk's first outputs. Every loop computes
// the same packed sums and clamps them the same way, so they give the same
// pixels; the wide ones only do several outputs per instruction.
#include "core/composite_filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if !defined(VANTAREX_SCALAR_FILTER)
#if defined(__SSE2__)
#define VANTAREX_FILTER_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VANTAREX_FILTER_AVX2 1
#include <immintrin.h>
#endif
#endif

namespace composite_detail {
namespace {

constexpr int entry_words = Composite_Filter::entry_words;
constexpr int burst_words = Composite_Filter::burst_words;
constexpr int taps = 14;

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

// The words around a burst's 42 that a loop reading `lanes` outputs at a time
// touches: a register that straddles a pixel's first output loads both the
// pixel's and its predecessor's taps for all its lanes and keeps the right
// ones, so its loads reach before and after the taps.
struct word_span_t {
    int lowest, highest;
};
constexpr word_span_t words_read(int lanes) {
    word_span_t span = {0, 0};
    for (int r = 0; r * lanes < taps; r++)
        for (int m = 0; m < 6; m++) {
            int offset = pixel_offset(1 + m);
            int word = taps * pixel_phase(1 + m) - offset + lanes * r;
            if (r * lanes + lanes - 1 >= offset) { // some lanes from this chunk's pixel
                span.lowest = std::min(span.lowest, word);
                span.highest = std::max(span.highest, word + lanes - 1);
            }
            if (r * lanes < offset) { // some from the previous chunk's
                span.lowest = std::min(span.lowest, word + taps);
                span.highest = std::max(span.highest, word + taps + lanes - 1);
            }
        }
    return span;
}
// Burst 0 of colour 0 is the lowest, burst 2 of colour 511 the highest.
constexpr bool fits_slack(int lanes) {
    return -words_read(lanes).lowest <= table_slack &&
           2 * burst_words + words_read(lanes).highest < entry_words + table_tail;
}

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

struct scalar_chunk {
    static void convert(uint16_t* out, const uint32_t* const* cur, const uint32_t* const* prev) {
        output_pixels(out, cur, prev, std::make_integer_sequence<int, taps>());
    }
};

#ifdef VANTAREX_FILTER_SSE2

// Four outputs at a time: register k holds outputs 4k .. 4k + 3 of the chunk
// (the last register's upper two are not stored). A pixel's taps for a
// register are one unaligned load; where the register straddles the pixel's
// first output, the lanes before it come from the previous chunk's pixel.
static_assert(fits_slack(4));

inline __m128i load4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <int k, int m>
inline __m128i tap_lanes4(const uint32_t* const* cur, const uint32_t* const* prev) {
    constexpr int offset = pixel_offset(1 + m);
    constexpr int word = taps * pixel_phase(1 + m) - offset + 4 * k;
    if constexpr (4 * k >= offset) {
        return load4(cur[m] + word);
    } else if constexpr (4 * k + 3 < offset) {
        return load4(prev[m] + word + taps);
    } else {
        constexpr int first = offset - 4 * k; // first lane taken from this chunk's pixel
        const __m128i mask =
            _mm_set_epi32(first <= 3 ? -1 : 0, first <= 2 ? -1 : 0, first <= 1 ? -1 : 0, 0);
        return _mm_or_si128(_mm_and_si128(mask, load4(cur[m] + word)),
                            _mm_andnot_si128(mask, load4(prev[m] + word + taps)));
    }
}

template <int k>
inline __m128i output_lanes4(const uint32_t* const* cur, const uint32_t* const* prev) {
    __m128i s =
        _mm_add_epi32(_mm_add_epi32(tap_lanes4<k, 0>(cur, prev), tap_lanes4<k, 1>(cur, prev)),
                      _mm_add_epi32(tap_lanes4<k, 2>(cur, prev), tap_lanes4<k, 3>(cur, prev)));
    s = _mm_add_epi32(s, _mm_add_epi32(tap_lanes4<k, 4>(cur, prev), tap_lanes4<k, 5>(cur, prev)));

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

struct sse2_chunk {
    static void convert(uint16_t* out, const uint32_t* const* cur, const uint32_t* const* prev) {
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        __m128i low = _mm_xor_si128(
            _mm_packs_epi32(output_lanes4<0>(cur, prev), output_lanes4<1>(cur, prev)), flip);
        __m128i high = _mm_xor_si128(
            _mm_packs_epi32(output_lanes4<2>(cur, prev), output_lanes4<3>(cur, prev)), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), high);
        uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(high, 8)));
        std::memcpy(out + 12, &last, 4);
    }
};

#endif

template <class Chunk>
void convert_row(const uint32_t* const* entries, const uint32_t* black, const uint8_t* in,
                 int chunk_count, uint16_t* out) {
    // Before pixel 0 the line is black.
    const uint32_t* prev[6] = {black, black, black, black, black, entries[in[0]]};
    for (int n = 0; n < chunk_count; n++) {
        // Written out rather than as a loop, which the compiler may leave
        // rolled and keep the pointers on the stack.
        const uint8_t* px = in + 6 * n + 1;
        const uint32_t* cur[6] = {entries[px[0]], entries[px[1]], entries[px[2]],
                                  entries[px[3]], entries[px[4]], entries[px[5]]};
        Chunk::convert(out, cur, prev);
        std::copy(cur, cur + 6, prev);
        out += taps;
    }
}

} // namespace

void convert_row_scalar(const uint32_t* const* entries, const uint32_t* black, const uint8_t* in,
                        int chunk_count, uint16_t* out) {
    convert_row<scalar_chunk>(entries, black, in, chunk_count, out);
}

#ifdef VANTAREX_FILTER_SSE2
const row_converter_t convert_row_sse2 = convert_row<sse2_chunk>;
#else
const row_converter_t convert_row_sse2 = nullptr;
#endif

#ifdef VANTAREX_FILTER_AVX2

namespace {

// Eight outputs at a time: the chunk's 14 are two registers, of which the
// second's upper two lanes are junk. The loads are those of the four-lane
// loop, twice as wide, and the lanes from the previous chunk's pixel are
// picked with an immediate blend. Only these functions are compiled for AVX2,
// so that the program still runs on processors without it; the caller checks
// first.
#define VANTAREX_AVX2 __attribute__((target("avx2")))
static_assert(fits_slack(8));

VANTAREX_AVX2 inline __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <int r, int m>
VANTAREX_AVX2 inline __m256i tap_lanes8(const uint32_t* const* cur, const uint32_t* const* prev) {
    constexpr int offset = pixel_offset(1 + m);
    constexpr int word = taps * pixel_phase(1 + m) - offset + 8 * r;
    if constexpr (8 * r >= offset) {
        return load8(cur[m] + word);
    } else if constexpr (8 * r + 7 < offset) {
        return load8(prev[m] + word + taps);
    } else {
        constexpr int from_cur = (0xFF << (offset - 8 * r)) & 0xFF;
        return _mm256_blend_epi32(load8(prev[m] + word + taps), load8(cur[m] + word), from_cur);
    }
}

// clamp_packed and to_rgb565 on eight lanes; bits - 2m is taken as
// (bits - m) - m.
VANTAREX_AVX2 inline __m256i to_rgb565_8(__m256i s) {
    __m256i m = _mm256_and_si256(_mm256_srli_epi32(s, 9), _mm256_set1_epi32(0x00300C03));
    __m256i low = _mm256_sub_epi32(_mm256_set1_epi32(int(clamp_bits)), m);
    __m256i v = _mm256_and_si256(_mm256_or_si256(s, low), _mm256_sub_epi32(low, m));
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 13), _mm256_set1_epi32(0xF800)),
                        _mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0x07E0))),
        _mm256_and_si256(_mm256_srli_epi32(v, 4), _mm256_set1_epi32(0x001F)));
}

template <int r>
VANTAREX_AVX2 inline __m256i output_lanes8(const uint32_t* const* cur,
                                           const uint32_t* const* prev) {
    __m256i s = _mm256_add_epi32(
        _mm256_add_epi32(tap_lanes8<r, 0>(cur, prev), tap_lanes8<r, 1>(cur, prev)),
        _mm256_add_epi32(tap_lanes8<r, 2>(cur, prev), tap_lanes8<r, 3>(cur, prev)));
    s = _mm256_add_epi32(
        s, _mm256_add_epi32(tap_lanes8<r, 4>(cur, prev), tap_lanes8<r, 5>(cur, prev)));
    return to_rgb565_8(s);
}

VANTAREX_AVX2 void convert_row_avx2_impl(const uint32_t* const* entries, const uint32_t* black,
                                         const uint8_t* in, int chunk_count, uint16_t* out) {
    if (chunk_count <= 0) return;
    // Before pixel 0 the line is black.
    const uint32_t* prev[6] = {black, black, black, black, black, entries[in[0]]};
    for (int n = 0;; n++) {
        // Written out rather than as a loop, which the compiler may leave
        // rolled and keep the pointers on the stack.
        const uint8_t* px = in + 6 * n + 1;
        const uint32_t* cur[6] = {entries[px[0]], entries[px[1]], entries[px[2]],
                                  entries[px[3]], entries[px[4]], entries[px[5]]};
        // The pack works within each 128-bit half; the permute puts the four
        // groups of four pixels back in order. The top two are junk.
        __m256i packed =
            _mm256_packus_epi32(output_lanes8<0>(cur, prev), output_lanes8<1>(cur, prev));
        __m256i pixels = _mm256_permute4x64_epi64(packed, 0xD8);
        if (n + 1 == chunk_count) {
            // The last chunk must not write past the row.
            __m128i high = _mm256_extracti128_si256(pixels, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pixels));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), high);
            uint32_t last = uint32_t(_mm_extract_epi32(high, 2));
            std::memcpy(out + 12, &last, 4);
            return;
        }
        // The two junk pixels land where the next chunk starts.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
        std::copy(cur, cur + 6, prev);
        out += taps;
    }
}

} // namespace

const row_converter_t convert_row_avx2 = convert_row_avx2_impl;
#else
const row_converter_t convert_row_avx2 = nullptr;
#endif

} // namespace composite_detail
