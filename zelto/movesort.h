// Selection sort of a move list by a parallel score array, highest first; the
// first of equal scores wins. Sorts only the first `count` places.
#pragma once

#include <utility>

#include "board.h"

namespace zelto {

inline void selectSort(Move* moves, int* scores, int n, int count) {
    for (int i = 0; i < n && i < count; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (scores[j] > scores[best]) best = j;
        if (best != i) {
            std::swap(moves[i], moves[best]);
            std::swap(scores[i], scores[best]);
        }
    }
}

}  // namespace zelto
