#include "eval/pawn_structure.h"

namespace dravona {

void pawn_entry_load(position_record* pos, pawntab_entry* copy) {
    copy->key = pos->pawn_key;
    for (u64& w : copy->data) w = 0;
}

pawntab_entry* position_pawn_entry(position_record* pos) {
    pawntab_entry* cur = &pos->pawn_entry_copy[pos->pawn_entry_last];
    if (cur->key == pos->pawn_key) return cur;
    pos->pawn_entry_last ^= 1;
    pawntab_entry* other = &pos->pawn_entry_copy[pos->pawn_entry_last];
    if (other->key != pos->pawn_key) pawn_entry_load(pos, other);
    return other;
}

}  // namespace dravona
