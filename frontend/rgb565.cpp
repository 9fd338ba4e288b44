#include "frontend/rgb565.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Eight pixels in 16-bit lanes: green and blue make the low half of each
// result, red under an opaque alpha the high half.
struct lanes_t {
    __m128i gb, ar;
};

inline lanes_t expand8(__m128i p) {
    const __m128i five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
    const __m128i r = _mm_srli_epi16(p, 11);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
    const __m128i b = _mm_and_si128(p, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    return {_mm_or_si128(_mm_slli_epi16(g8, 8), b8),
            _mm_or_si128(_mm_set1_epi16(int16_t(0xFF00)), r8)};
}

int convert_sse2(const uint16_t* in, uint32_t* out, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const lanes_t l = expand8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(l.gb, l.ar));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(l.gb, l.ar));
    }
    return x;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step; only this function is compiled for AVX2, and it
// runs only where the processor has it. The unpacks work within each half
// of the register, so the halves are put back in order before the stores.
__attribute__((target("avx2"))) int convert_avx2(const uint16_t* in, uint32_t* out, int n) {
    const __m256i five = _mm256_set1_epi16(0x1F), six = _mm256_set1_epi16(0x3F);
    const __m256i alpha = _mm256_set1_epi16(int16_t(0xFF00));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        const __m256i r = _mm256_srli_epi16(p, 11);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi16(p, 5), six);
        const __m256i b = _mm256_and_si256(p, five);
        const __m256i r8 = _mm256_or_si256(_mm256_slli_epi16(r, 3), _mm256_srli_epi16(r, 2));
        const __m256i g8 = _mm256_or_si256(_mm256_slli_epi16(g, 2), _mm256_srli_epi16(g, 4));
        const __m256i b8 = _mm256_or_si256(_mm256_slli_epi16(b, 3), _mm256_srli_epi16(b, 2));
        const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g8, 8), b8);
        const __m256i ar = _mm256_or_si256(alpha, r8);
        const __m256i lo = _mm256_unpacklo_epi16(gb, ar); // pixels 0-3, 8-11
        const __m256i hi = _mm256_unpackhi_epi16(gb, ar); // pixels 4-7, 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}

const bool have_avx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

void convert_565_row(const uint16_t* in, uint32_t* out, int n) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (have_avx2) x = convert_avx2(in, out, n);
#endif
#if defined(__SSE2__)
    x += convert_sse2(in + x, out + x, n - x);
#endif
    for (; x < n; x++) out[x] = rgb32_from_565(in[x]);
}
