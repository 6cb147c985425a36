// Byte-stream compression in the FastLZ level-2 layout: literal runs of up to
// 32 bytes and back references of 3 bytes or more, reaching up to 8191 bytes
// back in the short form and 65535 + 8191 with a far distance.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmoth {

// Compresses `length` bytes into `out`, which must hold length + length / 32 + 16
// bytes; returns the compressed size.
size_t fastlz_compress(const std::uint8_t* in, size_t length, std::uint8_t* out);

// Decompresses a stream into at most `capacity` bytes; returns the size written,
// or 0 when the stream is corrupt, truncated or would not fit. Never reads or
// writes outside the two buffers.
size_t fastlz_decompress(const std::uint8_t* in, size_t length, std::uint8_t* out, size_t capacity);

}  // namespace pelmoth
