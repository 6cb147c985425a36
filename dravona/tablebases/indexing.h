// Numbering of tablebase positions: the king-pair symmetry classes, pair and
// triple numbers, pawn numbers, and the 25 index families that map a position
// of an endgame to its entry and back.
#pragma once

#include "base/types.h"

namespace dravona {

constexpr u32 TB_NONE = 0xFFFFFFFFu;   // an unset numbering entry, a failed index

constexpr u32 KK_CLASSES = 462;
constexpr u32 AA_PAIRS = 2016;
constexpr u32 AAA_TRIPLES = 41664;
constexpr u32 PP_CLASSES = 576;
constexpr u32 PP48_PAIRS = 1128;
constexpr u32 PPP48_TRIPLES = 8648;

extern u32 flipt[64][64];    // [black king][white king]
extern u32 kkidx[64][64];    // [black king][white king]
extern u32 bksq[KK_CLASSES];
extern u32 wksq[KK_CLASSES];
extern u32 aaidx[64][64];
extern u8 aabase[AA_PAIRS];
extern u32 aaa_base[64];
extern u32 aaa_xyz[AAA_TRIPLES][3];
extern u32 ppidx[24][48];
extern u32 pp_hi24[PP_CLASSES];
extern u32 pp_lo48[PP_CLASSES];
extern u32 pp48_idx[48][48];
extern u32 pp48_sq_x[PP48_PAIRS];
extern u32 pp48_sq_y[PP48_PAIRS];
extern u32 ppp48_idx[48][48][48];
extern u8 ppp48_sq_x[PPP48_TRIPLES];
extern u8 ppp48_sq_y[PPP48_TRIPLES];
extern u8 ppp48_sq_z[PPP48_TRIPLES];
extern const u32 itosq[48];

// Builds every numbering table once (later calls do nothing).
void init_indexing();

u32 flip_type(u32 bk, u32 wk);
u32 aaa_getsubi(u32 x, u32 y, u32 z);
void pp_putanchorfirst(u32 a, u32 b, u32* anchor, u32* other);

// Pawn numbers; the 24-numbers take files a-d only.
inline u32 wsq_to_pidx24(u32 sq) { return 4 * (6 - sq_rank(sq)) + sq_file(sq); }
inline u32 pidx24_to_wsq(u32 i) { return ((6 - i / 4) << 3) + (i & 3); }
inline u32 map24_b(u32 sq) { return 4 * (sq_rank(sq) - 1) + sq_file(sq); }
inline u32 unmap24_b(u32 i) { return ((i / 4 + 1) << 3) + (i & 3); }
inline u32 wsq_to_pidx48(u32 sq) { return (sq ^ 56) - 8; }
inline u32 pidx48_to_wsq(u32 i) { return (i + 8) ^ 56; }

// One index family: position to index (false, index TB_NONE, when the lists
// are no valid configuration) and index back to square lists.
using tb_pctoindex_fn = bool (*)(const u32* ws, const u32* bs, u32* index);
using tb_indextopc_fn = void (*)(u32 index, u32* ws, u32* bs);

enum tb_family : u32 {
    FAM_KXK, FAM_KPK, FAM_KAKB, FAM_KAAK, FAM_KABK, FAM_KAKP, FAM_KAPK, FAM_KPPK, FAM_KPKP,
    FAM_KAAAK, FAM_KAABK, FAM_KABBK, FAM_KABCK, FAM_KAAKB, FAM_KABKC, FAM_KAAPK, FAM_KABPK,
    FAM_KAPPK, FAM_KAPKB, FAM_KPPKA, FAM_KAAKP, FAM_KABKP, FAM_KAPKP, FAM_KPPKP, FAM_KPPPK,
    FAM_COUNT
};

struct tb_family_info {
    const char* name;
    u32 maxindex;
    u32 slices;
    tb_pctoindex_fn pctoindex;
    tb_indextopc_fn indextopc;
};

extern const tb_family_info tb_families[FAM_COUNT];

}  // namespace dravona
