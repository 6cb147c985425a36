// Writing move lists: an entry with its score, and the all-zero terminator.
#pragma once

#include "base/types.h"

namespace pelmoth {

inline MoveEntry* emit(MoveEntry* list, Move m, u32 score = 0) {
    list->move = m;
    list->score = score;
    return list + 1;
}

inline MoveEntry* terminate(MoveEntry* list) {
    list->move = 0;
    list->score = 0;
    return list;
}

}  // namespace pelmoth
