/*
 * Reporting entry points for the search; the variation writers leave an empty string and give
 * length zero, llu2str prints a u64 in decimal, and pawnsv turns a score into pawns.
 */
#include "interface/thinking.h"

#include <cinttypes>

namespace dravona {

void logthought(i32, const variation*, position_record*, u32, i32, i32, u64, i32, i32) {}
void gui_post(const char*, i32, u64, i32, i32, u64, i32, double) {}
void foutput_thinkline(std::FILE*, i32, i32, i32, i32, const char*, double, u64) {}
void foutput_search_stats(std::FILE*, score_sheet*, i32, i32, const global_counters*, double) {}
void print_counters_info(std::FILE*) {}
void kibitz_thinkline(std::FILE*, position_record*, i32, i32, i32, const variation*, u64,
                      double) {}
std::size_t soutput_pgn_variation(const position_record*, const variation*, char* buf,
                                  std::size_t size) {
    // With size zero nothing is written.
    if (size) buf[0] = 0;
    return 0;
}
std::size_t soutput_uci_variation(char* buf, const variation*) { buf[0] = 0; return 0; }
void periodic_update(const root_list*, u64, u64) {}
void fshow_path(std::FILE*, const position_record*) {}

// buf needs room for up to 20 digits and the terminator; it is returned for inline use.
char* llu2str(u64 n, char* buf) {
    std::sprintf(buf, "%" PRIu64, n);
    return buf;
}
int ev2mate_in_n(i32) { return -1; }
// 256 units make a pawn: 384 gives 1.5.
double pawnsv(i32 score) { return score / 256.0; }

}  // namespace dravona
