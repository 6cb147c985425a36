// Hard probes (may read files) and soft probes (caches only) of distance to
// mate and of win/draw/loss, with the value helpers they combine results by.
#pragma once

#include "tablebases/tb_types.h"

namespace dravona {

// Distance to mate. With castling rights nothing is probed and the outputs stay
// untouched; another failure reports TBI_FORBIDDEN and 0 plies.
bool tb_probe_hard(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs, const u8* wp,
                   const u8* bp, tb_info_code* info, u32* plies);
// Win/draw/loss only.
bool tb_probe_WDL_hard(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs,
                       const u8* wp, const u8* bp, tb_info_code* info);
bool tb_probe_WDL_soft(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs,
                       const u8* wp, const u8* bp, tb_info_code* info);

// The two cores (castling rights already refused) and the endgame level,
// called with sorted lists of the endgame's colours.
bool tb_probe_(u32 side, u32 ep, const u32* ws, const u32* bs, const u8* wp, const u8* bp,
               bool hard, tb_info_code* info, u32* plies);
bool tb_probe_wdl(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp, bool hard,
                  tb_info_code* info);
bool egtb_get_dtm(i32 id, u32 side, const u32* ws, const u32* bs, bool hard, dtm_value* value);
bool egtb_get_wdl(i32 id, u32 side, const u32* ws, const u32* bs, bool hard, u32* code);

dtm_value adjust_up(dtm_value v);
dtm_value inv_dtm(dtm_value v);
u32 inv_wdl(u32 code);
inline u32 dtm2WDL(dtm_value v) { return v & 3; }
// The better of two results for the side to move (0 White, 1 Black).
dtm_value bestx(u32 side, dtm_value a, dtm_value b);

}  // namespace dravona
