// Keys from scratch, castling tables, FEN reading and writing, and the
// completion of a set-up.
#pragma once

#include <string>

#include "board/position.h"

namespace pelmoth {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr int FEN_BUFFER_SIZE = 256;

// Completes a set-up by evaluating it (which also fills the check
// information); without one a set-up computes the check information alone.
using SetupEvaluation = void (*)(Position& pos);
void set_setup_evaluation(SetupEvaluation evaluation);

u64 compute_key(const Position& pos);
u64 compute_pawn_key(const Position& pos);
u32 compute_material_key(const Position& pos);
void init_castling_tables(Position& pos);
bool position_finish_setup(Position& pos);
bool parse_fen(Position& pos, const char* text);
bool set_position_from_fen(Position& pos, const char* text);
bool set_start_position(Position& pos);
char* write_fen(const Position& pos, char* buffer);  // buffer of FEN_BUFFER_SIZE
std::string fen_of(const Position& pos);
void flip_position(Position& pos);

}  // namespace pelmoth
