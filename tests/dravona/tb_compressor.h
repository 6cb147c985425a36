// Test-only writer of compressed tablebase files: the engine reads such files
// but has no compressor of its own. Each block is one skipped byte followed by
// the block's entry bytes in the scheme's form, behind the offset table.
#pragma once

#include <liblzf/lzf.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "base/types.h"

namespace dravona::test {

using bytes = std::vector<u8>;

// Appends v as four bytes, least significant first.
inline void put32(bytes& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// Huffman: 4-byte size, the tree in pre-order (1 + symbol for a leaf, 0 then
// both children for an inner node), then the codes; bits LSB first.
struct bit_writer {
    // Packed output, plus n, the count of bits written so far.
    bytes out;
    u64 n = 0;
    void bit(u32 b) {
        // A fresh byte is started whenever n is a multiple of 8, and each bit lands at position n
        // % 8, so the first bit is the lowest.
        if (n % 8 == 0) out.push_back(0);
        out.back() |= static_cast<u8>((b & 1) << (n % 8));
        ++n;
    }
    void bits(u32 v, u32 k) {
        // Writes the low k bits of v, lowest first.
        for (u32 i = 0; i < k; ++i) bit(v >> i);
    }
};

// Builds a Huffman tree with a min-heap of (weight, node index) pairs; equal weights are popped by
// lower index, which fixes the tree's shape.
inline bytes huff_encode(const bytes& in) {
    struct node { u64 w; int sym; int c0, c1; };
    std::vector<node> t;
    u64 freq[256] = {};
    for (u8 b : in) ++freq[b];
    using item = std::pair<u64, int>;
    std::priority_queue<item, std::vector<item>, std::greater<item>> q;
    for (int s = 0; s < 256; ++s)
        if (freq[s]) {
            t.push_back({freq[s], s, -1, -1});
            q.push({freq[s], static_cast<int>(t.size()) - 1});
        }
    // Empty input still gets one leaf, for symbol 0, so that a root exists.
    if (t.empty()) t.push_back({0, 0, -1, -1}), q.push({0, 0});
    while (q.size() > 1) {
        item a = q.top(); q.pop();
        item b = q.top(); q.pop();
        // The first node popped, the lighter one, becomes child 0.
        t.push_back({a.first + b.first, -1, a.second, b.second});
        q.push({a.first + b.first, static_cast<int>(t.size()) - 1});
    }
    int root = q.top().second;
    std::vector<std::string> code(256);
    bit_writer w;
    auto walk = [&](auto&& self, int at, std::string prefix) -> void {
        if (t[at].sym >= 0) {
            w.bit(1);
            w.bits(static_cast<u32>(t[at].sym), 8);
            // When the root is itself a leaf (only one distinct byte), its prefix is empty, so it
            // gets the one-bit code "0".
            code[t[at].sym] = prefix.empty() ? "0" : prefix;
            return;
        }
        w.bit(0);
        self(self, t[at].c0, prefix + "0");
        self(self, t[at].c1, prefix + "1");
    };
    walk(walk, root, "");
    for (u8 b : in)
        for (char c : code[b]) w.bit(c == '1');
    bytes out(4 + w.out.size());
    // The 4-byte little-endian header holds the input length, not the bit count.
    for (u32 i = 0; i < 4; ++i) out[i] = static_cast<u8>(in.size() >> (8 * i));
    std::copy(w.out.begin(), w.out.end(), out.begin() + 4);
    return out;
}

// Runs of 4 to 252 equal bytes become 253, length, byte; shorter runs are copied literally, with
// each 253 doubled, so five 7s give 253 5 7 and a lone 253 gives 253 253.
inline bytes rle_encode(const bytes& in) {
    bytes out;
    for (std::size_t i = 0; i < in.size();) {
        std::size_t j = i;
        while (j < in.size() && in[j] == in[i] && j - i < 252) ++j;
        std::size_t run = j - i;
        if (run >= 4) {
            out.insert(out.end(), {253, static_cast<u8>(run), in[i]});
        } else {
            for (std::size_t k = 0; k < run; ++k) {
                if (in[i] == 253) out.push_back(253);
                out.push_back(in[i]);
            }
        }
        i = j;
    }
    return out;
}

// Without the end marker the size in the header alone ends the stream.
inline bytes lzma86_encode(const bytes& in, bool end_marker = true, bool branch_filter = true) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 1);   // small and quick; the format is what matters
    opt.ext_flags = 0;           // LZMA1EXT: no end marker
    lzma_set_ext_size(opt, in.size());
    const lzma_filter lz = {end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &opt};
    // The x86 filter goes ahead of LZMA1; without it, the LZMA entry moves to slot 0, followed by
    // the terminator.
    lzma_filter chain[3] = {{LZMA_FILTER_X86, nullptr}, lz, {LZMA_VLI_UNKNOWN, nullptr}};
    if (!branch_filter) chain[0] = lz, chain[1] = {LZMA_VLI_UNKNOWN, nullptr};
    // Header: a branch-filter flag byte, the 5 LZMA property bytes, then the 8-byte little-endian
    // input size; the raw stream follows.
    bytes out(1 + 5 + 8);
    out[0] = branch_filter ? 1 : 0;
    lzma_properties_encode(branch_filter ? &chain[1] : &chain[0], out.data() + 1);
    for (int i = 0; i < 8; ++i) out[6 + i] = static_cast<u8>(u64{in.size()} >> (8 * i));
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&s, chain) != LZMA_OK) return {};
    // Twice the input plus 1024 bytes of room; if that is too small, lzma_code does not reach
    // LZMA_STREAM_END and the result is empty.
    bytes buf(in.size() * 2 + 1024);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = buf.data();
    s.avail_out = buf.size();
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    std::size_t len = buf.size() - s.avail_out;
    lzma_end(&s);
    if (r != LZMA_STREAM_END) return {};
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(len));
    return out;
}

// Scheme numbers: 1 Huffman, 2 LZF, 3 zlib at level 9, 4 the LZMA form above, 7 RLE; any other
// number stores the block raw.
inline bytes block_encode(int scheme, const bytes& in) {
    switch (scheme) {
        case 1: return huff_encode(in);
        case 2: {
            bytes out(65536);
            // lzf_compress returns 0 when the result does not fit in 65535 bytes, which leaves the
            // body empty.
            unsigned n = lzf_compress(in.data(), static_cast<unsigned>(in.size()), out.data(), 65535);
            out.resize(n);
            return out;
        }
        case 3: {
            uLongf n = compressBound(in.size());
            bytes out(n);
            compress2(out.data(), &n, in.data(), in.size(), 9);
            out.resize(n);
            return out;
        }
        case 4: return lzma86_encode(in);
        case 7: return rle_encode(in);
        default: return in;
    }
}

// The compressed file of a ".dtb" image (White's maxindex bytes, then Black's).
inline bytes compress_dtb(int scheme, const bytes& dtb, u32 maxindex) {
    const u32 E = 16384;
    // E entries per block; b = ceil(maxindex / E) blocks per side, and n = 2b + 1 offsets, one
    // more than the block count. For maxindex 29568: b = 2, n = 5, and the last block of each side
    // holds 13184 entries.
    u32 b = (maxindex - 1) / E + 1, n = 2 * b + 1;
    std::vector<bytes> blocks;
    for (u32 side = 0; side < 2; ++side)
        for (u32 k = 0; k < b; ++k) {
            u32 start = k * E, len = std::min(E, maxindex - start);
            bytes raw(dtb.begin() + side * maxindex + start,
                      dtb.begin() + side * maxindex + start + len);
            // Every block starts with 0x5A, the byte that the reader skips.
            bytes blk{0x5A};
            bytes body = block_encode(scheme, raw);
            blk.insert(blk.end(), body.begin(), body.end());
            blocks.push_back(blk);
        }
    bytes out;
    // Ten header words, all zero except word 8, which holds 40 + 4n: the offset at which the first
    // block starts, just past the header and the offset table (60 when n is 5).
    for (u32 w = 0; w < 10; ++w) put32(out, w == 8 ? 40 + 4 * n : 0);
    u32 at = 40 + 4 * n;
    for (const bytes& blk : blocks) {
        put32(out, at);
        at += static_cast<u32>(blk.size());
    }
    // The closing offset marks the end of the last block, so each block's size is the difference
    // between two neighbouring offsets.
    put32(out, at);
    for (const bytes& blk : blocks) out.insert(out.end(), blk.begin(), blk.end());
    return out;
}

inline bool write_file(const std::string& path, const bytes& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty file has no data to hand over (and no pointer to it).
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The fclose result is checked too, so an error found while flushing at close still makes the
    // write report false.
    return std::fclose(f) == 0 && ok;
}

inline bytes read_file(const std::string& path) {
    bytes data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file gives an empty result, the same as an empty file; otherwise the data is read
    // in 64 KiB chunks until fread returns 0.
    if (!f) return data;
    u8 buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

}  // namespace dravona::test
