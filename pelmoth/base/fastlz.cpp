/*
 * Compresses bytes in the FastLZ level-2 layout and expands them again. The compressor remembers,
 * in a hash table, the last position of each 3-byte sequence, emits literal runs for unmatched
 * bytes and a match instruction for each repeat, and the decompressor replays the same
 * instructions. Each instruction starts with a control byte whose top three bits are 0 for a
 * literal run and hold the match length otherwise. The first byte of a stream also carries the
 * level marker, which the decompressor checks and strips.
 */
#include "base/fastlz.h"

#include <cstring>
#include <vector>

namespace pelmoth {

namespace {

constexpr size_t kMaxCopy = 32;
constexpr size_t kMaxLength = 264;  // one match instruction at most
// d = dist - 1 below 8191 fits the short form: 5 bits in the control byte and one more byte.
constexpr size_t kNearDistance = 8191;
constexpr size_t kFarDistance = 65535 + kNearDistance - 1;
// 8192 hash slots, each holding the latest position seen with that hash.
constexpr int kHashLog = 13;
// Level marker in the top bits of the first byte.
constexpr std::uint8_t kLevel2 = 1 << 5;

inline std::uint32_t read3(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }
// Multiplicative hash of three bytes, keeping the top 13 bits.
inline std::uint32_t hash3(const std::uint8_t* p) { return (read3(p) * 2654435769u) >> (32 - kHashLog); }

// Writes one match of `len` bytes (at least 3) at distance `dist` (at least 1).
std::uint8_t* put_match(std::uint8_t* op, size_t len, size_t dist) {
    // Example: len 10 at dist 100 gives d = 99 and l = 8, written as 224 (7 in the top bits), then
    // 1 for the extra length, then 99.
    const size_t d = dist - 1;
    size_t l = len - 2;  // 1..6 short, 7 with extra bytes
    if (d < kNearDistance) {
        if (l < 7) {
            *op++ = static_cast<std::uint8_t>((l << 5) + (d >> 8));
        } else {
            *op++ = static_cast<std::uint8_t>((7 << 5) + (d >> 8));
            // A match of 264 gives l = 262, stored as 7 in the control byte, then 255 and 0; the
            // decoder adds each extra byte and stops at the first below 255.
            for (l -= 7; l >= 255; l -= 255) *op++ = 255;
            *op++ = static_cast<std::uint8_t>(l);
        }
        *op++ = static_cast<std::uint8_t>(d & 255);
    } else {
        // The pair 31 then 255 never occurs in the short form, since d at most 8190 gives at most
        // 31 and 254, so it marks a far distance: dist 9000 gives far = 808, written after 255 as
        // 3 and 40.
        const size_t far = d - kNearDistance;
        if (l < 7) {
            *op++ = static_cast<std::uint8_t>((l << 5) + 31);
        } else {
            *op++ = static_cast<std::uint8_t>((7 << 5) + 31);
            for (l -= 7; l >= 255; l -= 255) *op++ = 255;
            *op++ = static_cast<std::uint8_t>(l);
        }
        *op++ = 255;
        *op++ = static_cast<std::uint8_t>(far >> 8);
        *op++ = static_cast<std::uint8_t>(far & 255);
    }
    return op;
}

std::uint8_t* put_literals(std::uint8_t* op, const std::uint8_t* from, size_t n) {
    while (n > 0) {
        // Runs hold at most 32 bytes, written as run - 1 so the control byte stays below 32.
        const size_t run = n < kMaxCopy ? n : kMaxCopy;
        *op++ = static_cast<std::uint8_t>(run - 1);
        std::memcpy(op, from, run);
        op += run;
        from += run;
        n -= run;
    }
    return op;
}

}  // namespace

size_t fastlz_compress(const std::uint8_t* in, size_t length, std::uint8_t* out) {
    std::uint8_t* op = out;
    if (length == 0) return 0;
    // Slots start at -1, meaning no earlier occurrence.
    std::vector<size_t> table(size_t{1} << kHashLog, static_cast<size_t>(-1));
    size_t anchor = 0, ip = 0;
    while (ip + 3 <= length) {
        const std::uint32_t h = hash3(in + ip);
        const size_t ref = table[h];
        // The slot always takes the current position, so a match refers to the most recent
        // occurrence with that hash.
        table[h] = ip;
        const size_t dist = ip - ref;
        // A hash hit is only a candidate: the three bytes are compared, and a far match needs five
        // bytes of input left.
        if (ref == static_cast<size_t>(-1) || dist > kFarDistance || read3(in + ref) != read3(in + ip) ||
            (dist > kNearDistance && ip + 5 > length)) {
            ++ip;
            continue;
        }
        size_t len = 3;
        while (ip + len < length && len < kMaxLength && in[ref + len] == in[ip + len]) ++len;
        // Far matches cost two more bytes: keep them only when long enough.
        if (dist > kNearDistance && len < 5) {
            ++ip;
            continue;
        }
        // Pending literals go out before the match, keeping the output in input order.
        op = put_literals(op, in + anchor, ip - anchor);
        op = put_match(op, len, dist);
        ip += len;
        anchor = ip;
    }
    // Bytes after the last match, including the final one or two that could not start a match, go
    // out as literals.
    op = put_literals(op, in + anchor, length - anchor);
    out[0] |= kLevel2;  // the first instruction is always a literal run
    return static_cast<size_t>(op - out);
}

size_t fastlz_decompress(const std::uint8_t* in, size_t length, std::uint8_t* out, size_t capacity) {
    // A stream whose first byte lacks the level-2 marker is rejected.
    if (length == 0 || (in[0] >> 5) != 1) return 0;
    size_t ip = 0, op = 0;
    bool first = true;
    while (ip < length) {
        std::uint32_t ctrl = in[ip++];
        if (first) {
            // Only the first control byte carries the marker, so only it is masked.
            ctrl &= 31;
            first = false;
        }
        if (ctrl < 32) {
            const size_t run = ctrl + 1;
            // Checks before each copy keep reads within in and writes within out.
            if (run > length - ip || run > capacity - op) return 0;
            std::memcpy(out + op, in + ip, run);
            ip += run;
            op += run;
            continue;
        }
        size_t len = (ctrl >> 5) + 2;
        if ((ctrl >> 5) == 7) {
            std::uint32_t code;
            do {
                if (ip >= length) return 0;
                code = in[ip++];
                len += code;
            } while (code == 255);
        }
        if (ip >= length) return 0;
        const std::uint32_t low = in[ip++];
        size_t dist = ((ctrl & 31) << 8) + low + 1;
        // The reserved pair 31, 255 switches to a far distance: 8191 plus a 16-bit big-endian
        // offset plus 1.
        if ((ctrl & 31) == 31 && low == 255) {
            if (length - ip < 2) return 0;
            dist = kNearDistance + (static_cast<size_t>(in[ip]) << 8 | in[ip + 1]) + 1;
            ip += 2;
        }
        // A distance above op would reach before the start of the output.
        if (dist > op || len > capacity - op) return 0;
        for (size_t i = 0; i < len; ++i, ++op) out[op] = out[op - dist];  // overlapping copies repeat
    }
    return op;
}

}  // namespace pelmoth
