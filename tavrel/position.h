// The board: the copy-make position record, the move word and its text, the
// constant attack geometry, the three hash keys and the random generator.
#pragma once

#include <cstdint>

namespace tavrel {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;

// to square bits 0-5, from square bits 6-11, kind bits 12-14; 0 is the null move.
using move = u32;
// Opening term in bits 32-62, endgame term in bits 0-30, each 31-bit two's complement.
using packed_score = u64;

enum Colour : int { WHITE = 0, BLACK = 1 };
enum Kind : int { NO_KIND = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
enum MoveKind : int {
    MK_NORMAL = 0, MK_DOUBLE_PUSH = 1, MK_EN_PASSANT = 2, MK_CASTLING = 3,
    MK_PROMO_QUEEN = 4, MK_PROMO_KNIGHT = 5, MK_PROMO_ROOK = 6, MK_PROMO_BISHOP = 7,
};
// The four lines through a square, in the order the line lists use.
enum Line : int { LINE_DIAG_A1H8 = 0, LINE_DIAG_A8H1 = 1, LINE_FILE = 2, LINE_RANK = 3 };

constexpr int move_to(move m) { return static_cast<int>(m & 63); }
constexpr int move_from(move m) { return static_cast<int>((m >> 6) & 63); }
constexpr int move_kind(move m) { return static_cast<int>((m >> 12) & 7); }
constexpr move make_move_word(int from, int to, int kind = MK_NORMAL) {
    return static_cast<move>(to | (from << 6) | (kind << 12));
}
constexpr bool move_is_promotion(move m) { return move_kind(m) >= MK_PROMO_QUEEN; }
// Piece kind a promotion move creates: queen, knight, rook, bishop for kinds 4-7.
constexpr int promotion_piece(move m) {
    constexpr int kinds[8] = {0, 0, 0, 0, QUEEN, KNIGHT, ROOK, BISHOP};
    return kinds[move_kind(m)];
}

constexpr u64 bit(int sq) { return u64{1} << sq; }

constexpr u64 FILE_A = 0x0101010101010101ULL;
constexpr u64 FILE_H = FILE_A << 7;
constexpr u64 RANK_1 = 0xffULL;

// A rank as `side` counts it (0 is its first rank), as a set of squares.
constexpr u64 relative_rank(int side, int rank) { return RANK_1 << (8 * (side == WHITE ? rank : 7 - rank)); }

// The squares of `b` and every square in front of them, as `side`'s pawns advance.
constexpr u64 forward_fill(int side, u64 b) {
    if (side == WHITE) {
        b |= b << 8;
        b |= b << 16;
        return b | (b << 32);
    }
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}

// The squares pawns of `side` standing on `pawns` attack.
constexpr u64 pawn_attack_set(int side, u64 pawns) {
    return side == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                         : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// Packed arithmetic: each half wraps modulo 2^31 without touching the other.
constexpr u64 PACKED_MASK = 0x7fffffff7fffffffULL;
constexpr packed_score packed_add(packed_score a, packed_score b) { return (a + b) & PACKED_MASK; }
constexpr packed_score packed_sub(packed_score a, packed_score b) {
    return (a + ((0x8000000080000000ULL - b) & PACKED_MASK)) & PACKED_MASK;
}
constexpr packed_score make_packed(int opening, int endgame) {
    return ((static_cast<u64>(static_cast<u32>(opening)) << 32) | static_cast<u32>(endgame)) & PACKED_MASK;
}

struct position {
    i32 ply;              // bit 0 is the side to move
    i32 in_check;
    u64 pieces[2][7];     // [colour][0] all pieces, [colour][kind] one kind
    u64 moved;            // castling mask: set bit = that home square's piece moved or no right
    u64 ep;               // the square an en-passant capture would land on (one bit), or 0
    u64 key;
    u64 pawn_key;
    u64 material_key;
    packed_score pst_sum;
    i32 phase;
    move last_move;
    i32 moving_kind;
    i32 captured_kind;
    i32 static_eval;
    const position* parent;
    u8 search_state[3];   // per-node flags the searches hand from a node to its child
};

constexpr int side_to_move(const position& pos) { return pos.ply & 1; }

constexpr u64 INITIAL_MOVED = 0xff000000000000ffULL;
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Phase weight by kind: 1 per bishop, 2 per rook, 6 per queen.
constexpr int PHASE_WEIGHT[8] = {0, 0, 0, 1, 2, 6, 0, 0};

// Hash keys (filled by zobrist_init).
extern u64 zobrist[2][8][64];
extern u64 pawn_zobrist[2][8][64];
extern const u64 material_random[2][8];

// Attack geometry.
extern u64 knight_attacks[64];
extern u64 king_attacks[64];
extern u64 diagonal_rays[64];
extern u64 orthogonal_rays[64];
extern u64 queen_rays[64];
extern u64 between[64][64];
extern u64 line_mask[4][64];
extern const u64 line_multiplier[4][64];
// A line list: count byte, then up to 7 squares in ascending order.
extern u8 line_lists[4][64][64][8];
extern u64 line_attacks[4][64][64];
extern u64 king_file_zone[64];

inline int line_index(int line, int sq, u64 occupancy) {
    return static_cast<int>(((occupancy & line_mask[line][sq]) * line_multiplier[line][sq]) >> 58);
}
inline const u8* line_list(int line, int sq, u64 occupancy) {
    return line_lists[line][sq][line_index(line, sq, occupancy)];
}
inline u64 line_attack(int line, int sq, u64 occupancy) {
    return line_attacks[line][sq][line_index(line, sq, occupancy)];
}

// Builds the constant geometry. The slider tables (line lists and their bitboard
// forms) and the king file zones are built by start-up; the rest is built with
// them so that one call readies every table.
void attack_tables_init();

// The program's one MT19937 generator.
void mt_seed(u32 seed);
u32 mt_next();
u64 mt_random_below(u64 n);

void zobrist_init();

// Sets up `pos` from the first four FEN fields (empty text: the start position).
// Returns 1, or 0 when the placement cannot be played safely (not exactly one king
// of each colour, a pawn on the first or last rank, more than 64 squares, the side
// not to move in check); `pos` then holds the start position. A side letter that
// is neither "w" nor "b" ends the process. Castling rights whose king or rook is not
// on its home square, and an en-passant target that is occupied, are dropped.
int position_set_fen(position& pos, const char* fen);

int make_move(const position& parent, position& child, move m);
int king_attacked(const position& pos, int side);
int attack_map_in_check(const position& pos, int side);
// Every square the pieces of `side` attack (pawn captures, knight and king targets
// off own pieces, slider line lists under the present occupancy).
u64 attack_map(const position& pos, int side);

void move_to_text(move m, char out[6]);
// Makes the generated move whose text matches `text` (case ignored) into `child`
// and sets its `in_check`; 0, with `child` untouched, when no move matches or the
// move would leave the mover's king attacked.
int play_move_text(const position& parent, position& child, const char* text);
void log_board(const position& pos);

inline int bit_scan_forward(u64 b) { return __builtin_ctzll(b); }
inline int pop_count(u64 b) { return __builtin_popcountll(b); }

// The key formulas applied from scratch (set-up, and checks of the incremental updates).
u64 castling_term(u64 moved);
u64 compute_key(const position& pos);
u64 compute_pawn_key(const position& pos);
u64 compute_material_key(const position& pos);
packed_score compute_pst_sum(const position& pos);
int compute_phase(const position& pos);

// The kind (1-6) of `colour`'s piece on `sq`, 0 when there is none.
int kind_on(const position& pos, int colour, int sq);

}  // namespace tavrel
