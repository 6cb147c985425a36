#include "eval/tb_hooks.h"

namespace dravona {

bool TB_hit_and_draw(position_record*) { return false; }
int tb_pouncing_active() { return 0; }

}  // namespace dravona
