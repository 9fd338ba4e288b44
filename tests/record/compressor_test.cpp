#include "record/compressor.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Words = std::vector<uint32_t>;

struct Table {
    std::vector<uint32_t> entries = std::vector<uint32_t>(compressor::hash_size, 0);
    uint32_t* data() { return entries.data(); }
};

Words compress_all(Table& table, const Words& in, uint32_t first = 0, uint32_t count = ~0u) {
    if (count == ~0u) count = uint32_t(in.size()) - first;
    Words out(compressor::max_compressed_words(count) + 16, 0xDEADBEEF);
    size_t bytes = compressor::compress(table.data(), in.data(), first, count, out.data());
    EXPECT_EQ(bytes % 4, 0u);
    EXPECT_LE(bytes / 4, compressor::max_compressed_words(count));
    // Nothing written past the stream.
    for (size_t i = bytes / 4; i < out.size(); i++) EXPECT_EQ(out[i], 0xDEADBEEF) << i;
    out.resize(bytes / 4);
    return out;
}

// Decodes into a buffer with guard words on both sides and checks them.
long decode_guarded(const Words& stream, size_t capacity, Words* result) {
    const size_t guard = 64;
    Words buf(capacity + 2 * guard, 0xA5A5A5A5);
    long n = compressor::decompress(stream.data(), stream.size(), buf.data() + guard, capacity);
    for (size_t i = 0; i < guard; i++) {
        EXPECT_EQ(buf[i], 0xA5A5A5A5u) << "wrote before the output";
        EXPECT_EQ(buf[guard + capacity + i], 0xA5A5A5A5u) << "wrote past the output";
    }
    if (result && n >= 0) result->assign(buf.begin() + guard, buf.begin() + guard + n / 4);
    return n;
}

// Inputs shaped like the film store's blocks.
Words keyframe_block(uint32_t seed) {
    std::mt19937 rng(seed);
    const int slots = 8;
    Words w;
    // Headers and small records: equal from slot to slot apart from a few fields.
    for (int s = 0; s < slots; s++)
        for (int i = 0; i < 40; i++) w.push_back(i == 7 ? 1800u * s : 0x1000u + i);
    // RAM: a base image that drifts a little from keyframe to keyframe.
    Words ram(512);
    for (auto& v : ram) v = rng() & 0x0F0F0F0F;
    for (int s = 0; s < slots; s++) {
        for (int k = 0; k < 20; k++) ram[rng() % ram.size()] = rng();
        w.insert(w.end(), ram.begin(), ram.end());
    }
    // Sprite memory: moving objects.
    for (int s = 0; s < slots; s++)
        for (int i = 0; i < 64; i++) w.push_back(uint32_t(i * 8 + s * 3) << 24 | 0x00201000u);
    // Nametables: mostly one tile, some text.
    for (int s = 0; s < slots; s++)
        for (int i = 0; i < 1024; i++) w.push_back(i % 97 == 0 ? rng() : 0x24242424u);
    // CHR and cartridge RAM areas left zero.
    w.insert(w.end(), slots * 2 * 2048, 0u);
    // Joypad bytes: long holds of one button pattern.
    uint32_t pad = 0;
    for (int i = 0; i < 3600; i++) {
        if (rng() % 40 == 0) pad = (rng() % 4) * 0x01010101u;
        w.push_back(pad);
    }
    w.insert(w.end(), 3600, 0u);
    return w;
}

Words noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Words w(n);
    for (auto& v : w) v = rng();
    return w;
}

Words pattern(size_t n, std::initializer_list<uint32_t> p) {
    Words w;
    while (w.size() < n)
        for (uint32_t v : p) w.push_back(v);
    w.resize(n);
    return w;
}

TEST(Compressor, TwoDifferentWords) {
    Table t;
    Words s = compress_all(t, {7, 9});
    EXPECT_EQ(s, (Words{0x80000003, 7, 9, 0x80000000}));
}

TEST(Compressor, HundredZerosGiveOneLongMatch) {
    Table t;
    Words s = compress_all(t, Words(100, 0));
    EXPECT_EQ(s, (Words{0x80000003, 0, 0, 95, 0x80000002, 0, 0x80000000}));
    Words back;
    EXPECT_EQ(decode_guarded(s, 100, &back), 400);
    EXPECT_EQ(back, Words(100, 0));
}

TEST(Compressor, OverlappingMatchRepeatsLastWord) {
    Words back;
    // D = 0, L = 5: seven copies of the previous word.
    EXPECT_EQ(decode_guarded({0x80000002, 42, 5, 0x80000002, 1, 0x80000000}, 9, &back), 36);
    EXPECT_EQ(back, (Words{42, 42, 42, 42, 42, 42, 42, 42, 1}));
}

TEST(Compressor, RoundTrips) {
    struct Case {
        const char* name;
        Words in;
    };
    Words big_equal(200000, 0x11111111); // longer than one match can cover
    Case cases[] = {
        {"two equal words", {5, 5}},
        {"three words", {1, 2, 1}},
        {"four equal", {3, 3, 3, 3}},
        {"pair repeated", pattern(50, {1, 2})},
        {"period three", pattern(1000, {1, 2, 3})},
        {"keyframe block", keyframe_block(1)},
        {"another keyframe block", keyframe_block(2)},
        {"joypad stream", pattern(14400 / 4 * 2, {0, 0, 0, 0x08080808, 0x01000000})},
        {"noise", noise(5000, 3)},
        {"noise with repeats",
         [] {
             Words w = noise(40000, 4);
             // Copies further back than the window must not be referenced.
             std::copy(w.begin(), w.begin() + 100, w.begin() + 39000);
             std::copy(w.begin() + 200, w.begin() + 300, w.begin() + 10000);
             return w;
         }()},
        {"longer than a match", big_equal},
        {"high bits set", pattern(300, {0x80000000, 0xFFFFFFFF, 0x80000001})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        Words s = compress_all(t, c.in);
        Words back;
        EXPECT_EQ(decode_guarded(s, c.in.size(), &back), long(c.in.size() * 4));
        EXPECT_EQ(back, c.in);
    }
}

TEST(Compressor, NoiseNeedsExactlyTheWorstCase) {
    Table t;
    Words in = noise(4096, 5);
    EXPECT_EQ(compress_all(t, in).size(), in.size() + 2);
}

TEST(Compressor, RepetitiveDataShrinks) {
    Table t;
    Words in = keyframe_block(6);
    Words s = compress_all(t, in);
    EXPECT_LT(s.size() * 10, in.size()) << "keyframe-like data compresses at least tenfold";
}

TEST(Compressor, LeftoverTableEntriesAreOnlyHints) {
    // The store keeps the table between blocks and compresses sub-ranges of
    // the same buffer; any entry must fail safely when it does not fit.
    Words buf = keyframe_block(7);
    Table t;
    Words first_pass = compress_all(t, buf);
    Words again = compress_all(t, buf);
    Words back;
    decode_guarded(again, buf.size(), &back);
    EXPECT_EQ(back, buf);

    // A sub-range that starts later: entries pointing before it are ignored.
    const uint32_t from = uint32_t(buf.size()) - 7200;
    Words tail = compress_all(t, buf, from);
    decode_guarded(tail, 7200, &back);
    EXPECT_EQ(back, Words(buf.begin() + from, buf.end()));

    // A shorter range after a longer one: entries beyond it are ignored.
    Words head = compress_all(t, buf, 0, 1000);
    decode_guarded(head, 1000, &back);
    EXPECT_EQ(back, Words(buf.begin(), buf.begin() + 1000));

    // Arbitrary entries, as left by another buffer.
    std::mt19937 rng(8);
    for (auto& e : t.entries) e = rng() % (2 * buf.size());
    Words s = compress_all(t, buf);
    decode_guarded(s, buf.size(), &back);
    EXPECT_EQ(back, buf);
}

TEST(Compressor, MalformedStreamsAreRejected) {
    struct Case {
        const char* name;
        Words stream;
        size_t capacity;
    };
    Case cases[] = {
        {"empty", {}, 16},
        {"starts with a match", {0x00000001, 0x80000000}, 16},
        {"empty run", {0x80000001, 0x80000000}, 16},
        {"run without header value", {0x80000000}, 16},
        {"run longer than the input", {0x80000005, 1, 2}, 16},
        {"run longer than the output", {0x80000005, 1, 2, 3, 4, 0x80000000}, 3},
        {"no terminator", {0x80000002, 1}, 16},
        {"run followed by a run", {0x80000002, 1, 0x80000002, 2, 0x80000000}, 16},
        {"match before the start", {0x80000002, 1, 0x00010000, 0x80000002, 1, 0x80000000}, 16},
        {"match past the output", {0x80000002, 1, 0x00000010, 0x80000002, 1, 0x80000000}, 8},
        {"match at the end of the input", {0x80000002, 1, 0x00000001}, 16},
        {"terminator after a match", {0x80000002, 1, 0x00000001, 0x80000000}, 16},
        {"huge run", {0xFFFFFFFF, 1}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_guarded(c.stream, c.capacity, nullptr), -1);
    }
}

TEST(Compressor, DamagedStreamsStayInBounds) {
    Table t;
    Words in = keyframe_block(9);
    Words good = compress_all(t, in);
    // Every truncation is detected.
    for (size_t n = 0; n < good.size(); n++) {
        Words cut(good.begin(), good.begin() + n);
        ASSERT_EQ(decode_guarded(cut, in.size(), nullptr), -1) << n;
    }
    // Flipped bits and random words decode in bounds or are rejected.
    std::mt19937 rng(10);
    for (int trial = 0; trial < 2000; trial++) {
        Words bad = good;
        int flips = 1 + rng() % 4;
        for (int f = 0; f < flips; f++) bad[rng() % bad.size()] ^= 1u << (rng() % 32);
        Words back;
        long n = decode_guarded(bad, in.size(), &back);
        ASSERT_LE(n, long(in.size() * 4));
    }
    for (int trial = 0; trial < 2000; trial++) {
        Words bad(1 + rng() % 64);
        for (auto& v : bad) v = (rng() % 2 ? 0x80000000u : 0) | (rng() % 2 ? rng() : rng() % 8);
        long n = decode_guarded(bad, 32, nullptr);
        ASSERT_LE(n, 32 * 4);
    }
}

} // namespace
