/*
 * Keeps each string in one heap block whose header holds a holder count and the length including
 * the terminator. allocate makes an unshared block holding an empty text. The constructors build a
 * private copy and hand it over through assign. assign and release pass ownership by adjusting the
 * count and free a block once its count reaches zero. append resizes the block in place when this
 * string is its only holder, and otherwise first copies the text into a new block so the other
 * holders keep theirs.
 */
#include "refstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelto {

RefString RefString::allocate(std::uint32_t length) {
    // A zero length is raised to 1 so the block always has room for the terminator that is written
    // below.
    if (length == 0) length = 1;
    RefString s;
    s.block_ = static_cast<Block*>(std::malloc(sizeof(Block) + length));
    if (!s.block_) {
        std::printf("malloc failed\n");
        std::abort();
    }
    s.block_->count = 1;
    s.block_->length = length;
    textOf(s.block_)[0] = 0;
    return s;
}

RefString::RefString(const char* text) {
    if (text) *this = RefString(text, static_cast<std::uint32_t>(std::strlen(text)));
}

RefString::RefString(const char* text, std::uint32_t n) {
    // One extra byte holds the terminator, so the stored length is n + 1.
    RefString s = allocate(n + 1);
    std::memcpy(textOf(s.block_), text, n);
    textOf(s.block_)[n] = 0;
    assign(s);
}

RefString::RefString(const RefString& other) { assign(other); }

RefString& RefString::operator=(const RefString& other) {
    assign(other);
    return *this;
}

void RefString::assign(const RefString& other) {
    if (other.block_ == block_) return;
    // The new block's count is raised before the old block is released, which keeps the new block
    // alive in the meantime.
    if (other.block_) ++other.block_->count;
    release();
    block_ = other.block_;
}

void RefString::release() {
    if (block_ && --block_->count == 0) std::free(block_);
    block_ = nullptr;
}

void RefString::append(const char* text, std::uint32_t n) {
    if (!text || n == 0) return;
    if (!block_) *this = allocate(1);
    // `old` is the character count without the terminator; allocate keeps length at least 1, so
    // this value never goes below 0.
    const std::uint32_t old = block_->length - 1;
    if (block_->count >= 2) {
        RefString copy = allocate(old + n + 1);
        // Only the old characters are copied; the terminator is written after the appended text
        // below.
        std::memcpy(textOf(copy.block_), textOf(block_), old);
        assign(copy);
    } else {
        Block* grown = static_cast<Block*>(std::realloc(block_, sizeof(Block) + old + n + 1));
        if (!grown) {
            std::printf("realloc failed\n");
            std::abort();
        }
        block_ = grown;
    }
    std::memcpy(textOf(block_) + old, text, n);
    block_->length = old + n + 1;
    textOf(block_)[old + n] = 0;
}

void RefString::append(const char* text) {
    if (text) append(text, static_cast<std::uint32_t>(std::strlen(text)));
}

bool RefString::equals(const char* text) const {
    if (!text) return false;
    // If the argument points into this block, the texts are equal without being compared.
    if (block_ && textOf(block_) == text) return true;
    return std::strcmp(c_str(), text) == 0;
}

const char* RefString::c_str() const { return block_ ? textOf(block_) : ""; }

std::uint32_t RefString::size() const { return block_ ? block_->length - 1 : 0; }

char* RefString::data() { return block_ ? textOf(block_) : nullptr; }

}  // namespace zelto
