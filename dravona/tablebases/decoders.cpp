#include "tablebases/decoders.h"

#include <liblzf/lzf.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dravona {

i32 DECODE_SCHEME = 4;
i32 CP_SCHEME = 4;

void set_decoding_scheme(i32 scheme) {
    DECODE_SCHEME = scheme;
    CP_SCHEME = scheme;
}

namespace {

// Bits are read from each byte's least significant bit up; reading past the
// end of the data fails instead of inventing bits.
struct bit_reader {
    const u8* data;
    u64 bits;
    u64 pos;
    bool next(u32* bit) {
        if (pos >= bits) return false;
        *bit = (data[pos >> 3] >> (pos & 7)) & 1;
        ++pos;
        return true;
    }
    bool next_n(u32 n, u32* value) {
        *value = 0;
        for (u32 i = 0; i < n; ++i) {
            u32 b;
            if (!next(&b)) return false;
            *value |= b << i;
        }
        return true;
    }
};

struct huff_node {
    i32 symbol;   // -1 for an inner node
    u32 child[2];
};

struct huff_tree {
    huff_node node[HUFF_MAX_NODES];
    u32 used;
};

// Pre-order: 1 is a leaf with its 8-bit symbol, 0 an inner node followed by
// its two subtrees. Depth is bounded by the node limit.
bool hufftree_frombits(bit_reader* r, huff_tree* t, u32* made) {
    if (t->used >= HUFF_MAX_NODES) return false;
    u32 me = t->used++;
    *made = me;
    u32 bit;
    if (!r->next(&bit)) return false;
    if (bit) {
        u32 sym;
        if (!r->next_n(8, &sym)) return false;
        t->node[me].symbol = static_cast<i32>(sym);
        return true;
    }
    t->node[me].symbol = -1;
    u32 c0, c1;
    if (!hufftree_frombits(r, t, &c0)) return false;
    if (!hufftree_frombits(r, t, &c1)) return false;
    t->node[me].child[0] = c0;
    t->node[me].child[1] = c1;
    return true;
}

bool hufftree_readstream(bit_reader* r, const huff_tree* t, u8* out, u32 s) {
    for (u32 k = 0; k < s; ++k) {
        u32 at = 0;
        if (t->node[0].symbol >= 0) {
            u32 bit;   // a lone leaf still takes one bit per symbol
            if (!r->next(&bit)) return false;
        }
        while (t->node[at].symbol < 0) {
            u32 bit;
            if (!r->next(&bit)) return false;
            at = t->node[at].child[bit];
        }
        out[k] = static_cast<u8>(t->node[at].symbol);
    }
    return true;
}

}  // namespace

bool huff_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    if (in_len < 4) return false;
    u32 s = in[0] | (u32{in[1]} << 8) | (u32{in[2]} << 16) | (u32{in[3]} << 24);
    if (s > *out_len) return false;
    bit_reader r{in + 4, u64{in_len - 4} * 8, 0};
    static thread_local huff_tree tree;
    tree.used = 0;
    u32 root;
    if (!hufftree_frombits(&r, &tree, &root)) return false;
    if (!hufftree_readstream(&r, &tree, out, s)) return false;
    *out_len = s;
    return true;
}

bool lzf_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    unsigned int got = lzf_decompress(in, in_len, out, *out_len);
    if (got == 0) return false;
    *out_len = got;
    return true;
}

bool zlib_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    uLongf room = *out_len;
    if (uncompress(out, &room, in, in_len) != Z_OK) return false;
    *out_len = static_cast<u32>(room);
    return true;
}

// Lzma86 layout: filter byte (0 plain, 1 x86 branch filter), five LZMA
// property bytes, the unpacked size as 8 little-endian bytes, then raw LZMA1.
bool lzma_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    constexpr u32 HEADER = 1 + 5 + 8;
    if (in_len < HEADER || in[0] > 1) return false;
    u64 size = 0;
    for (u32 i = 0; i < 8; ++i) size |= u64{in[6 + i]} << (8 * i);
    if (size != *out_len) return false;

    lzma_filter lz{LZMA_FILTER_LZMA1EXT, nullptr};
    if (lzma_properties_decode(&lz, nullptr, in + 1, 5) != LZMA_OK) return false;
    auto* opt = static_cast<lzma_options_lzma*>(lz.options);
    // A block never reaches back further than its own length, so the window
    // need not be larger: property bytes cannot ask for a huge allocation.
    opt->dict_size = std::min<u32>(opt->dict_size, std::max<u32>(static_cast<u32>(size), LZMA_DICT_SIZE_MIN));
    // The x86 filter holds back its last bytes until LZMA1 reports the end, so
    // the decoder is told the size and may also meet an end marker.
    opt->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    opt->ext_size_low = static_cast<u32>(size);
    opt->ext_size_high = 0;
    lzma_filter chain[3];
    u32 k = 0;
    if (in[0] == 1) chain[k++] = {LZMA_FILTER_X86, nullptr};
    chain[k++] = lz;
    chain[k] = {LZMA_VLI_UNKNOWN, nullptr};

    lzma_stream strm = LZMA_STREAM_INIT;
    bool ok = false;
    if (lzma_raw_decoder(&strm, chain) == LZMA_OK) {
        strm.next_in = in + HEADER;
        strm.avail_in = in_len - HEADER;
        strm.next_out = out;
        strm.avail_out = static_cast<std::size_t>(size);
        lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
        ok = ret == LZMA_STREAM_END && strm.total_out == size;
        *out_len = static_cast<u32>(strm.total_out);
    }
    lzma_end(&strm);
    std::free(lz.options);
    return ok;
}

bool rle_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    u32 room = *out_len, n = 0, i = 0;
    while (i < in_len) {
        if (n == room) return false;
        u8 b = in[i++];
        if (b != RLE_ESCAPE) {
            out[n++] = b;
            continue;
        }
        if (i >= in_len) return false;
        u8 count = in[i++];
        if (count == RLE_ESCAPE) {
            out[n++] = RLE_ESCAPE;
            continue;
        }
        if (i >= in_len) return false;
        u8 value = in[i++];
        if (count > room - n) return false;
        std::memset(out + n, value, count);
        n += count;
    }
    *out_len = n;
    return true;
}

bool justcopy_decode(const u8* in, u32 in_len, u8* out, u32* out_len) {
    if (in_len > TB_BLOCK_BUFFER || in_len > *out_len) return false;
    std::memcpy(out, in, in_len);
    *out_len = in_len;
    return true;
}

bool decode(u32 in_len, const u8* in, u32 n, u8* out) {
    if (n > TB_BLOCK_BUFFER) return false;
    u32 len = TB_BLOCK_BUFFER;
    bool ok;
    switch (CP_SCHEME) {
        case 1: ok = huff_decode(in, in_len, out, &len); break;
        case 2: ok = lzf_decode(in, in_len, out, &len); break;
        case 3: ok = zlib_decode(in, in_len, out, &len); break;
        case 4: len = n; ok = lzma_decode(in, in_len, out, &len); break;
        case 7: len = n; ok = rle_decode(in, in_len, out, &len); break;
        case 9: ok = justcopy_decode(in, in_len, out, &len); break;
        default: ok = false;
    }
    return ok && len == n;
}

}  // namespace dravona
