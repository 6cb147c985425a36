// Helpers shared by Dravona's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"

namespace dravona::test {

// A position record that owns its move stack for the length of a test.
struct Record {
    position_record pos;
    explicit Record(i32 thread = 0) { position_init(&pos, thread); }
    ~Record() { position_done(&pos); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    position_record* operator->() { return &pos; }
};

// Loads a FEN the way the command handlers do: clear, load, derive, check.
inline ::testing::AssertionResult load(position_record* pos, const std::string& fen) {
    position_clear(pos);
    int error = 0;
    if (!position_load_FEN(fen.c_str(), pos, &error))
        return ::testing::AssertionFailure() << "FEN refused (" << error << "): " << fen;
    build_allinfo(pos);
    position_setcheckinfo(pos);
    return ::testing::AssertionSuccess();
}

inline u64 bb_of(std::initializer_list<u32> squares) {
    u64 b = 0;
    for (u32 s : squares) b |= sq_bit(s);
    return b;
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace dravona::test
