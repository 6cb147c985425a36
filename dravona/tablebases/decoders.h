// Decoders of compressed tablebase blocks, one per compression scheme.
#pragma once

#include "base/types.h"

namespace dravona {

constexpr u32 TB_BLOCK_BUFFER = 65536;   // largest compressed block and largest output
constexpr u8 RLE_ESCAPE = 253;
constexpr u32 HUFF_MAX_NODES = 512;

// The scheme that names the file extension and the one that picks the decoder.
extern i32 DECODE_SCHEME;
extern i32 CP_SCHEME;
void set_decoding_scheme(i32 scheme);

// Each decoder: in/out *out_len is the room given, then the bytes produced.
bool huff_decode(const u8* in, u32 in_len, u8* out, u32* out_len);
bool lzf_decode(const u8* in, u32 in_len, u8* out, u32* out_len);
bool zlib_decode(const u8* in, u32 in_len, u8* out, u32* out_len);
bool lzma_decode(const u8* in, u32 in_len, u8* out, u32* out_len);
bool rle_decode(const u8* in, u32 in_len, u8* out, u32* out_len);
bool justcopy_decode(const u8* in, u32 in_len, u8* out, u32* out_len);

// Decodes a block of exactly n entries with the current scheme; out holds
// TB_BLOCK_BUFFER bytes. Any other decoded length fails the block.
bool decode(u32 in_len, const u8* in, u32 n, u8* out);

}  // namespace dravona
