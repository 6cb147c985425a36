// Helpers for the book and game-record tests: small Polyglot book files
// written by the tests themselves, and the game record's fixed head.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace tavrel_test {

// One book record: the key, the move as coordinate text (a promotion letter n, b,
// r or q may follow; castling as king takes rook, e.g. "e1h1") and the weight.
struct book_entry {
    std::uint64_t key;
    std::string move;
    unsigned weight;
};

// The 16-bit move field of a record; an unknown promotion letter sets field 7.
inline unsigned encode_move(const std::string& text) {
    const unsigned from_file = static_cast<unsigned>(text[0] - 'a'), from_rank = static_cast<unsigned>(text[1] - '1');
    const unsigned to_file = static_cast<unsigned>(text[2] - 'a'), to_rank = static_cast<unsigned>(text[3] - '1');
    unsigned promotion = 0;
    if (text.size() > 4) {
        const std::string letters = "nbrq";
        const size_t p = letters.find(text[4]);
        promotion = p == std::string::npos ? 7 : static_cast<unsigned>(p) + 1;
    }
    return to_file | (to_rank << 3) | (from_file << 6) | (from_rank << 9) | (promotion << 12);
}

inline std::string big_endian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

inline std::string record_bytes(std::uint64_t key, unsigned move_field, unsigned weight, std::uint32_t learn = 0) {
    return big_endian(key, 8) + big_endian(move_field, 2) + big_endian(weight, 2) + big_endian(learn, 4);
}

inline std::string book_bytes(const std::vector<book_entry>& entries) {
    std::string out;
    for (const book_entry& e : entries) out += record_bytes(e.key, encode_move(e.move), e.weight);
    return out;
}

// The game record's fixed head: seven tags and a blank line.
inline const char* pgn_head() {
    return "[Event \"EVENT\"]\n"
           "[Site  \"SITE\"]\n"
           "[Date  \"DATE\"]\n"
           "[Round  \"ROUND\"]\n"
           "[White  \"WHITE\"]\n"
           "[Black  \"BLACK\"]\n"
           "[Result \"*\"]\n"
           "\n";
}

// The move words of a game record that is whole (the fixed head, the moves
// with their numbers, and "\n*\n" at the end); nothing for any other text.
inline std::optional<std::vector<std::string>> whole_record_moves(const std::string& record) {
    const std::string head = pgn_head();
    if (record.compare(0, head.size(), head) != 0 || record.size() < head.size() + 3 ||
        record.compare(record.size() - 3, 3, "\n*\n") != 0)
        return std::nullopt;
    std::istringstream in(record.substr(head.size(), record.size() - head.size() - 3));
    std::vector<std::string> moves;
    for (std::string w; in >> w;) {
        if (w == "*") return std::nullopt;   // a second game's end inside this one
        if (w.back() != '.') moves.push_back(w);
    }
    return moves;
}

}  // namespace tavrel_test
