// The interface through which a running search reports its progress.
#pragma once

#include "board.h"

namespace zelto {

class SearchListener {
public:
    virtual ~SearchListener() = default;
    virtual void currmove(int depth, int index, Move move) { (void)depth, (void)index, (void)move; }
    virtual void pv(int depth, int score, Move first) = 0;
    virtual void finished(int depth, int score, Move best) = 0;
};

}  // namespace zelto
