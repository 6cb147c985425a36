/*
 * Connects the evaluation to the tablebases: it exports the position, makes a hard win/draw/loss
 * probe and reports whether it answers draw. It also exposes the search's pouncing flag.
 */
#include "eval/tb_hooks.h"

#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"

namespace dravona {

i32 TB_pouncing_state = 0;

bool TB_hit_and_draw(position_record* pos) {
    tb_piece_lists lists;
    position_export_list(pos, &lists);
    tb_info_code info = TBI_FORBIDDEN;
    if (!tb_probe_WDL_hard(lists.side, lists.ep, lists.castling, lists.ws, lists.bs, lists.wp, lists.bp, &info))
        return false;
    return info == TBI_DRAW;
}

int tb_pouncing_active() { return TB_pouncing_state; }

}  // namespace dravona
