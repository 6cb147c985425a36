// A reference-counted text: copies share one heap block (count, length with
// the terminator, characters); an append to a shared block copies it first.
#pragma once

#include <cstdint>

namespace zelto {

class RefString {
public:
    RefString() = default;
    RefString(const char* text);
    RefString(const char* text, std::uint32_t n);
    RefString(const RefString& other);
    RefString& operator=(const RefString& other);
    ~RefString() { release(); }

    static RefString allocate(std::uint32_t length);
    void assign(const RefString& other);
    void release();
    void append(const char* chars, std::uint32_t n);
    void append(const char* text);
    bool equals(const char* text) const;

    bool isNone() const { return block_ == nullptr; }
    // The characters ("" when none); valid while the block is held.
    const char* c_str() const;
    std::uint32_t size() const;  // characters without the terminator
    bool empty() const { return size() == 0; }
    char* data();

private:
    struct Block {
        std::uint32_t count;
        std::uint32_t length;  // includes the terminating zero
    };
    static char* textOf(Block* b) { return reinterpret_cast<char*>(b + 1); }
    Block* block_ = nullptr;
};

}  // namespace zelto
