// The position record, its undo entries and the compact minipos, with the
// record's life cycle, FEN/EPD import and the rebuild of derived data.
#pragma once

#include "board/move_stack.h"
#include "base/types.h"
#include "board/pawn_entry.h"

namespace dravona {

struct root_list;

struct side_pieces {
    u64 bb[8];       // [kind] squares of that kind; [7] all the side's pieces
    u32 count[7];    // [kind] number of pieces of that kind
    u32 men;         // pieces including the king
    u32 king_sq;
};

constexpr u32 REPETINFO_KEYS = 64;
struct repetinfo {
    u32 lo[REPETINFO_KEYS];
    u32 hi[REPETINFO_KEYS];
    u32 n;
};

struct undo_entry {
    u64 key;            // saved when a move is made from this entry's position
    u64 pawn_key;
    u32 material_sig;
    u32 in_check;
    u32 last_move;
    u32 ep_sq;
    u32 castling;
    u32 rev_count;
};

// Per-side attack sets: the listed pieces (queens, rooks, bishops, knights)
// with their attack sets, and the unions by kind.
constexpr u32 THREAT_SLOTS = 17;
struct threat_bb {
    u32 count;
    u32 sq[THREAT_SLOTS];
    u64 att[THREAT_SLOTS];
    u64 pawn_att;
    u64 minor_att;
    u64 bishop_att;
    u64 rook_att;
    u64 queen_att;
    u64 all_att;
};

struct ray_pair {
    u64 ray;
    u64 blockers;
};
// ray_cache line order
enum : u32 { RAY_DIAG_A = 0, RAY_DIAG_B = 1, RAY_RANK = 2, RAY_FILE = 3 };

constexpr u32 UNDO_ENTRIES = 65;

struct position_record {
    u8 board[64];
    side_pieces pieces[2];
    ::dravona::threat_bb threat_bb[2];
    u32 threat_valid;
    u64 key;
    u64 pawn_key;
    ::dravona::repetinfo repetinfo;
    i32 undo_top;
    undo_entry undo[UNDO_ENTRIES];
    u32 null_threat[64];
    u32 white_to_move;
    u32 ply;
    u32 null_flag;
    ::dravona::move_stack* move_stack;
    root_list* rootlist;
    u32 root_flag;
    i32 root_alpha;
    i32 root_beta;
    i32 current_ev;
    i32 thread_id;
    i32 split_index;
    ray_pair ray_cache[64][4];
    ray_pair queen_ray_cache[64];
    pawntab_entry pawn_entry_copy[2];
    u32 pawn_entry_last;
    u32 material_sig;
};

struct minipos {
    u8 board[64];
    u32 white_to_move;
    u32 castling;
    u32 ep_sq;
};

constexpr int FEN_ERROR = -1;
constexpr int FEN_NO_COUNTERS = 2048;
constexpr std::size_t EPD_TEXT_MAX = 1024;    // longer text is cut before parsing
constexpr std::size_t EPD_REST_SIZE = EPD_TEXT_MAX + 1;

inline u32 side_to_move(const position_record& pos) { return pos.white_to_move ? 0 : 1; }
inline const undo_entry& current_undo(const position_record& pos) { return pos.undo[pos.undo_top]; }
inline undo_entry& current_undo(position_record& pos) { return pos.undo[pos.undo_top]; }
inline u64 occupancy(const position_record& pos) { return pos.pieces[0].bb[7] | pos.pieces[1].bb[7]; }

int position_init(position_record* pos, i32 thread_id);
void position_clear(position_record* pos);
void position_done(position_record* pos);
void position_mirror(const position_record* src, position_record* dst);
int position_init_new(position_record* pos, const char* fen);

int position_load_FEN(const char* text, position_record* pos, int* error);
int position_parse_EPD(const char* text, position_record* pos, char* rest, std::size_t rest_size,
                       int* error);
int minipos_parse_EPD(const char* text, minipos* mini, char* rest, std::size_t rest_size,
                      int* error);
int setFENspecific(const char* text, position_record* pos);

u32 position_import_mini(const minipos* mini, position_record* pos);
void build_allinfo(position_record* pos);
u32 position_setcheckinfo(position_record* pos);
u32 position_isincheck(const position_record* pos);
void position_setplyclock(position_record* pos, i64 n);
u32 position_men_count(const position_record* pos);
void position_hist_flatten(position_record* pos);
void repetinfo_add(repetinfo* r, u64 key);

// Whether an en-passant square allows a capture on this board with this side
// to move, and the castling rights whose king and rook stand at home.
bool ep_square_usable(const u8* board, u32 ep, u32 white_to_move);
u32 castling_rights_usable(const u8* board, u32 castling);

// Rebuilds both sides' piece bitboards, counts, men and king squares from the board.
void pieces_rebuild(position_record* pos);

}  // namespace dravona
