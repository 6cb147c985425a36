#include "board/attacks.h"

#include "board/geometry.h"
#include "search/counters.h"

namespace dravona {

using ray_fill = u64 (*)(u32, u64);
static const ray_fill Ray_fills[4] = {diag_a_attacks, diag_b_attacks, horizo_attacks, vertic_attacks};

// The slider ray along one line through sq, reused from the ray cache while
// the occupancy of the squares that can block it is unchanged.
static inline u64 cached_ray(position_record* pos, u32 sq, u32 line, u64 occ) {
    ray_pair& p = pos->ray_cache[sq][line];
    if ((((occ & p.ray) ^ p.blockers) & Sq_noblockers[sq]) == 0) return p.ray;
    u64 r = Ray_fills[line](sq, occ);
    p.ray = r;
    p.blockers = r & occ;
    return r;
}

void threat_rebuild(position_record* pos) {
    const u64 all = occupancy(*pos);
    for (u32 s = 0; s < 2; ++s) {
        const side_pieces& me = pos->pieces[s];
        const u64 occ = all & ~pos->pieces[s ^ 1].bb[KING];
        threat_bb& T = pos->threat_bb[s];
        u64 unions[6] = {0, 0, 0, 0, 0, 0};
        u32 n = 0;
        // A side has at most 15 such pieces; the bound keeps the lists in
        // their slots even for a board that breaks that rule.
        for (u32 kind : {QUEEN, ROOK, BISHOP, KNIGHT}) {
            for (u64 b = me.bb[kind]; b && n < THREAT_SLOTS - 1;) {
                u32 sq = bitpop(b);
                u64 att;
                switch (kind) {
                case QUEEN:
                    att = cached_ray(pos, sq, RAY_DIAG_A, occ) | cached_ray(pos, sq, RAY_DIAG_B, occ) |
                          cached_ray(pos, sq, RAY_RANK, occ) | cached_ray(pos, sq, RAY_FILE, occ);
                    break;
                case ROOK:
                    att = cached_ray(pos, sq, RAY_RANK, occ) | cached_ray(pos, sq, RAY_FILE, occ);
                    break;
                case BISHOP:
                    att = cached_ray(pos, sq, RAY_DIAG_A, occ) | cached_ray(pos, sq, RAY_DIAG_B, occ);
                    break;
                default:
                    att = Reach[KNIGHT][sq];
                    break;
                }
                T.sq[n] = sq;
                T.att[n] = att;
                ++n;
                unions[kind] |= att;
            }
        }
        T.count = n;
        T.sq[n] = NO_SQ;
        T.pawn_att = pawn_attacks(me.bb[PAWN], s);
        T.bishop_att = unions[BISHOP];
        T.rook_att = unions[ROOK];
        T.queen_att = unions[QUEEN];
        T.minor_att = unions[BISHOP] | unions[KNIGHT];
        T.all_att = unions[QUEEN] | unions[ROOK] | T.minor_att | Reach[KING][me.king_sq] | T.pawn_att;
    }
}

void update_threat_bb(position_record* pos) {
    if (pos->threat_valid) return;
    counter_inc(pos->thread_id, CNT_ATTACKS_REBUILT);
    pos->threat_valid = 1;
    threat_rebuild(pos);
}

int incheck_expensive(position_record* pos) {
    update_threat_bb(pos);
    const u32 s = side_to_move(*pos);
    return (pos->threat_bb[s ^ 1].all_att >> pos->pieces[s].king_sq) & 1;
}

int left_incheck_expensive(position_record* pos) {
    update_threat_bb(pos);
    const u32 s = side_to_move(*pos) ^ 1;
    return (pos->threat_bb[s ^ 1].all_att >> pos->pieces[s].king_sq) & 1;
}

int attackedby(const u8* board, u32 sq, u32 colour) {
    const int x0 = static_cast<int>(x88(sq));
    auto at = [&](int x) { return static_cast<u32>(board[from_x88(static_cast<u32>(x))]); };
    auto on_board = [](int x) { return x >= 0 && (x & 0x88) == 0; };
    for (int step : {17, 15, -15, -17}) {
        for (int x = x0 + step; on_board(x); x += step) {
            u32 p = at(x);
            if (!p) continue;
            if (p == (colour | BISHOP) || p == (colour | QUEEN)) return 1;
            break;
        }
    }
    for (int step : {1, 16, -1, -16}) {
        for (int x = x0 + step; on_board(x); x += step) {
            u32 p = at(x);
            if (!p) continue;
            if (p == (colour | ROOK) || p == (colour | QUEEN)) return 1;
            break;
        }
    }
    for (int step : {18, 33, 31, 14, -18, -33, -31, -14})
        if (on_board(x0 + step) && at(x0 + step) == (colour | KNIGHT)) return 1;
    for (int step : {1, 17, 16, 15, -1, -17, -16, -15})
        if (on_board(x0 + step) && at(x0 + step) == (colour | KING)) return 1;
    const int back = colour == WHITE_BIT ? -1 : 1;   // pawns attack forward, so look backward
    for (int step : {17, 15})
        if (on_board(x0 + back * step) && at(x0 + back * step) == (colour | PAWN)) return 1;
    return 0;
}

}  // namespace dravona
