#include "eval/tb_hooks.h"

#include "search/iterate.h"

namespace dravona {

bool TB_hit_and_draw(position_record*) { return false; }
int tb_pouncing_active() { return TB_pouncing_state; }

}  // namespace dravona
