// The node searches below the root. Depths are in half plies; every search
// returns 0 when its thread must stop, and callers test the stop byte before
// they use or store a result.
#pragma once

#include "search/search_context.h"

namespace pelmoth {

// Open window (alpha, beta): the principal variation.
int search_pv(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta);
// Window (beta - 1, beta) where a cut-off is expected; it searches its
// children with search_all_node.
int search_cut_node(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool null_allowed);
// Window (beta - 1, beta), node expected to fail low; `excluded` is skipped (the
// singular test of a hash move), 0 for an ordinary node.
int search_all_node(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool null_allowed, Move excluded);
// The zero-window search of the last few plies.
int search_shallow(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool null_allowed);

// The tablebase probe of a node; without a tablebase back end it never decides.
bool tb_probe_node(SearchContext& ctx, int& score, int alpha, int beta);

}  // namespace pelmoth
