// Thinking output: how a new best line of the root reads in each mode, the
// analysis status line, the search path trace and the statistics tables.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "base/types.h"

namespace dravona {

struct position_record;
struct variation;
struct score_sheet;
struct global_counters;
struct root_list;

// Width of a console thinking line ("screenwidth"); the command may change
// it while a search prints.
extern std::atomic<int> Screen_width;

// Bound kinds of a reported score: 1 exact, 2 lower bound, 3 upper bound.
constexpr std::size_t VARIATION_TEXT_SIZE = 4096;

void logthought(i32 kind, const variation* child, position_record* pos, u32 move, i32 score,
                i32 depth, u64 nodes, i32 post, i32 negate);
void gui_post(const char* line, i32 score, u64 nodes, i32 depth, i32 kind, u64 tb_hits,
              i32 negate, double seconds);
void foutput_thinkline(std::FILE* f, i32 partial, i32 depth, i32 kind, i32 score,
                       const char* line, double seconds, u64 nodes);
void foutput_search_stats(std::FILE* f, score_sheet* sheet, i32 ply, i32 score,
                          const global_counters* counters, double seconds);
void print_counters_info(std::FILE* f);
// The node table: nodes, cutoffs, missed cut attempts and tree expansion of
// the main and the quiescence search.
void foutput_node_stats(std::FILE* f, const global_counters* counters);
// The live and accumulated counters of every thread, summed.
void counters_total(global_counters* all);
void kibitz_thinkline(std::FILE* f, position_record* pos, i32 depth, i32 kind, i32 score,
                      const variation* line, u64 nodes, double seconds);
std::size_t soutput_pgn_variation(const position_record* pos, const variation* line,
                                  char* buf, std::size_t size);
std::size_t soutput_uci_variation(char* buf, const variation* line);
void periodic_update(const root_list* roots, u64 centiseconds, u64 nodes);
void fshow_path(std::FILE* f, const position_record* pos);

char* llu2str(u64 n, char* buf);
int ev2mate_in_n(i32 score);
double pawnsv(i32 score);

}  // namespace dravona
