// LZ77 word coder for the film store's blocks. It works on 32-bit words in the
// machine's byte order: consecutive keyframes differ in few words, and the
// joypad bytes of a block repeat for long stretches, so word matches find
// most of the redundancy in one fast pass. Nothing coded this way goes to a
// file, so the machine's byte order is no concern.
//
// Stream: a sequence of words of three kinds.
//   0x80000000 + (k + 1), k >= 1   literal run: the next k words are copied
//   (D << 16) | L, D < 32768       match: copy L + 2 words from D + 1 words
//                                  back in the output, word by word
//   0x80000000                     end of stream
// A literal run comes first; after one come a match or the end, after a
// match another match or a literal run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace compressor {

enum {
    hash_size = 4096,       // entries in the hash table
    window_words = 32768,   // how far back a match may start (128 KB)
    max_match = 0xFFFF + 2, // words one match covers at most (16-bit length field)
};

// Hash of a word: the top 12 bits of w * 1025^2.
constexpr uint32_t hash(uint32_t w) {
    return (w * 0x100801u) >> 20;
}

// Worst-case stream length, in words, for an input of `count` words: one
// literal run over everything plus its header and the terminator.
constexpr size_t max_compressed_words(size_t count) {
    return count + 2;
}

// Compresses words[first] .. words[first + count - 1] (count >= 2) into out,
// which must hold max_compressed_words(count). `table` holds hash_size
// positions, each an index into `words` plus one (0 = empty); it is kept from
// one call to the next over the same buffer, and every entry is only a hint
// that is checked before use. Returns the stream's length in bytes.
size_t compress(uint32_t* table, const uint32_t* words, uint32_t first, uint32_t count,
                uint32_t* out);

// Decodes a stream of in_words words into out, which holds out_words words.
// Returns the number of bytes written, or -1 if the stream is malformed
// (truncated, a match before the start of the output, output overflow, a run
// that breaks the grammar). Nothing outside in[0, in_words) is read and
// nothing outside out[0, out_words) is written, whatever the input.
long decompress(const uint32_t* in, size_t in_words, uint32_t* out, size_t out_words);

} // namespace compressor
