#include "record/compressor.h"

namespace compressor {

namespace {

constexpr uint32_t run_flag = 0x80000000u;
constexpr uint32_t terminator = 0x80000000u;

} // namespace

size_t compress(uint32_t* table, const uint32_t* words, uint32_t first, uint32_t count,
                uint32_t* out) {
    const uint32_t* const w = words + first;
    const uint32_t n = count;
    uint32_t* o = out;

    // A table entry c (absolute position + 1 of the word after an earlier
    // occurrence) starts a match at p when the pair w[p], w[p + 1] is found at
    // c - 1, c inside this range and inside the window.
    auto match_at = [&](uint32_t p, uint32_t c) -> bool {
        if (c == 0) return false;
        if (c <= first) return false;  // c - 1 lies before the range
        const uint32_t rc = c - first; // relative position of the follower
        if (rc > p) return false;
        if (p - rc >= window_words) return false;
        return w[rc - 1] == w[p] && w[rc] == w[p + 1];
    };

    uint32_t* header = o++;
    *o++ = w[0];
    uint32_t run_start = 1; // index in out of the open run's first word
    uint32_t p = 1;
    // Alternate between scanning for a match (adding words to the open
    // literal run) and emitting matches, until the last two words.
    for (;;) {
        // Literal mode.
        uint32_t c = 0;
        bool matched = false;
        while (p < n) {
            const uint32_t h = hash(w[p]);
            c = table[h];
            table[h] = first + p + 1;
            if (p >= n - 2) break;
            if (match_at(p, c)) {
                matched = true;
                break;
            }
            *o++ = w[p++];
        }
        if (!matched) break; // tail from p

        *header = run_flag + uint32_t(o - out - run_start) + 1;
        // One or more matches in a row.
        for (;;) {
            const uint32_t rc = c - first;
            const uint32_t d = p - rc;
            // Extend; a match never covers the last word, and the length
            // field is 16 bits.
            uint32_t limit = n - p - 3;
            if (limit > max_match - 2) limit = max_match - 2;
            const uint32_t* a = w + p + 2;
            const uint32_t* b = w + rc + 1;
            uint32_t len = 0;
            while (len < limit && a[len] == b[len]) len++;
            *o++ = (d << 16) | len;
            const uint32_t q = p + len + 2;
            p = q;
            if (q >= n - 2) break;
            const uint32_t h = hash(w[q]);
            c = table[h];
            table[h] = first + q + 1;
            if (!match_at(q, c)) break;
        }
        header = o++;
        run_start = uint32_t(o - out);
        if (p >= n - 2) break; // tail into the new, empty run
        *o++ = w[p++];
    }

    // Tail: the remaining words join the open run.
    while (p < n) *o++ = w[p++];
    *header = run_flag + uint32_t(o - out - run_start) + 1;
    *o++ = terminator;
    return size_t(o - out) * sizeof(uint32_t);
}

long decompress(const uint32_t* in, size_t in_words, uint32_t* out, size_t out_words) {
    size_t i = 0;
    size_t o = 0;
    if (in_words == 0) return -1;
    uint32_t word = in[i++];
    for (;;) {
        // A literal-run header.
        if (!(word & run_flag)) return -1;
        const uint32_t k1 = word & ~run_flag;
        if (k1 < 2) return -1; // a run holds at least one word
        const size_t k = k1 - 1;
        if (k > in_words - i || k > out_words - o) return -1;
        for (size_t j = 0; j < k; j++) out[o + j] = in[i + j];
        i += k;
        o += k;

        if (i >= in_words) return -1;
        word = in[i++];
        if (word & run_flag) {
            if (word != terminator) return -1;
            return long(o * sizeof(uint32_t));
        }
        // Matches until the next literal run.
        do {
            const size_t back = (word >> 16) + 1;
            const size_t len = (word & 0xFFFF) + 2;
            if (back > o || len > out_words - o) return -1;
            uint32_t* dst = out + o;
            const uint32_t* src = dst - back;
            // Word by word: an overlapping copy repeats the pattern.
            for (size_t j = 0; j < len; j++) dst[j] = src[j];
            o += len;
            if (i >= in_words) return -1;
            word = in[i++];
        } while (!(word & run_flag));
    }
}

} // namespace compressor
