// The quiescence search settles a position before it is scored: it tries
// captures, plus checks and some promising quiet moves in its first plies. Zero-window and PV variants, each
// with its in-check twin. `depth` is 0 at the horizon and goes negative.
#pragma once

#include "search/search_context.h"

namespace pelmoth {

int qsearch(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta);
int qsearch_evasions(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta);
int qsearch_pv(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta);
int qsearch_pv_evasions(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta);

}  // namespace pelmoth
