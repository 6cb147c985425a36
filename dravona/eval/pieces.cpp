#include "eval/pieces.h"

namespace dravona {

i32 piece_wscore(position_record*, const pawntab_entry&) { return 0; }
i32 king_location_wscore(position_record*) { return 0; }
i32 king_location_midgame(const position_record*, u32, i32) { return 0; }
i32 king_location_endgame_wscore(const position_record*) { return 0; }
i32 pin_wscore(const position_record*) { return 0; }
i32 pressure_wscore(const position_record*) { return 0; }
i32 badbishop_wscore(const position_record*) { return 0; }
i32 bishoptrapped_wscore(const position_record*, i32) { return 0; }

}  // namespace dravona
