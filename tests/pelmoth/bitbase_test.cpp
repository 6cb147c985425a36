// The compressed-stream codec and known positions of both bitbases.
#include <cstring>
#include <vector>

#include "eval/bitbase.h"
#include "base/fastlz.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

std::vector<std::uint8_t> sample_bytes() {
    std::vector<std::uint8_t> data;
    u64 x = 88172645463325252ULL;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Runs, repeats at every distance (near and far) and noise.
        if (i % 1000 < 300) data.push_back(static_cast<std::uint8_t>(x));
        else if (i % 1000 < 600) data.push_back(static_cast<std::uint8_t>(i % 7));
        else data.push_back(data[data.size() - 1 - (x % (i < 70000 ? i : 70000))]);
    }
    return data;
}

TEST(FastLz, RoundTrips) {
    for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{33}, size_t{100000}}) {
        std::vector<std::uint8_t> data = sample_bytes();
        data.resize(size);
        std::vector<std::uint8_t> packed(size + size / 32 + 16), back(size);
        const size_t n = fastlz_compress(data.data(), size, packed.data());
        ASSERT_GT(n, 0u);
        ASSERT_EQ(fastlz_decompress(packed.data(), n, back.data(), back.size()), size);
        EXPECT_EQ(back, data);
    }
    std::vector<std::uint8_t> zeros(65536, 0), packed(65536 + 2048 + 16), back(65536);
    const size_t n = fastlz_compress(zeros.data(), zeros.size(), packed.data());
    EXPECT_LT(n, 1000u);
    EXPECT_EQ(fastlz_decompress(packed.data(), n, back.data(), back.size()), 65536u);
}

// Truncated, corrupted or too large streams fail without touching memory
// outside their buffers (the sanitizers watch the exact-size copies).
TEST(FastLz, BadStreamsFailInsideTheirBuffers) {
    std::vector<std::uint8_t> data = sample_bytes();
    std::vector<std::uint8_t> packed(data.size() + data.size() / 32 + 16);
    const size_t n = fastlz_compress(data.data(), data.size(), packed.data());
    packed.resize(n);
    for (size_t cut : {size_t{1}, size_t{2}, n / 3, n - 1}) {
        std::vector<std::uint8_t> part(packed.begin(), packed.begin() + static_cast<long>(cut));
        std::vector<std::uint8_t> out(data.size());
        EXPECT_LT(fastlz_decompress(part.data(), part.size(), out.data(), out.size()), data.size());
    }
    std::vector<std::uint8_t> small(data.size() - 1);
    EXPECT_EQ(fastlz_decompress(packed.data(), packed.size(), small.data(), small.size()), 0u);
    u64 x = 1;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bad = packed;
        for (int k = 0; k < 5; ++k) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            bad[x % bad.size()] = static_cast<std::uint8_t>(x >> 24);
        }
        std::vector<std::uint8_t> out(data.size());
        fastlz_decompress(bad.data(), bad.size(), out.data(), out.size());
    }
    const std::uint8_t wrongLevel[] = {0x00, 'a'};
    std::uint8_t out[4];
    EXPECT_EQ(fastlz_decompress(wrongLevel, sizeof wrongLevel, out, sizeof out), 0u);
    const std::uint8_t backReference[] = {0x20, 'a', 0x20, 5};  // a match 6 bytes back after one byte
    EXPECT_EQ(fastlz_decompress(backReference, sizeof backReference, out, sizeof out), 0u);
}

TEST(KpkBitbase, KnownPositions) {
    init_tables();
    ASSERT_TRUE(init_bitbases());
    // Opposition in front of the pawn: a draw with White to move, a win with Black to move.
    EXPECT_EQ(probe_kpk(sq("d5"), sq("d7"), sq("d4"), 0), 0);
    EXPECT_EQ(probe_kpk(sq("d5"), sq("d7"), sq("d4"), 1), 1);
    // The king in front of its rook pawn cannot win against a king on c7/c8.
    EXPECT_EQ(probe_kpk(sq("a8"), sq("c7"), sq("a7"), 0), 0);
    // A pawn far ahead of the defending king runs through.
    EXPECT_EQ(probe_kpk(sq("h1"), sq("h8"), sq("a6"), 0), 1);
    // Impossible positions hold 0: kings side by side, men on one square.
    EXPECT_EQ(probe_kpk(sq("d5"), sq("d6"), sq("b4"), 0), 0);
    EXPECT_EQ(probe_kpk(sq("b4"), sq("h8"), sq("b4"), 1), 0);
}

TEST(KqkpBitbase, KnownPositions) {
    init_tables();
    ASSERT_TRUE(init_bitbases());
    // Bishop and rook pawns one step from promotion, their king beside them and
    // the queen's king far away: draws whoever moves.
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("b2"), sq("g3"), sq("c2"), 0), 1);
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("b2"), sq("g3"), sq("c2"), 1), 1);
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("b1"), sq("g4"), sq("a2"), 0), 1);
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("a1"), sq("g4"), sq("a2"), 0), 1);
    // The queen's king close by wins.
    EXPECT_EQ(probe_kqkp(sq("d3"), sq("b2"), sq("g3"), sq("c2"), 0), 0);
    EXPECT_EQ(probe_kqkp(sq("c4"), sq("b1"), sq("g4"), sq("a2"), 0), 0);
    // Impossible: the side not to move in check, men on one square.
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("c1"), sq("g5"), sq("c2"), 0), 0);
    EXPECT_EQ(probe_kqkp(sq("h8"), sq("b2"), sq("b2"), sq("c2"), 1), 0);
}

}  // namespace
}  // namespace pelmoth_test
