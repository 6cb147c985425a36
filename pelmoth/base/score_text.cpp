/*
 * Turns search scores into text for UCI and the console, and prints one row of an evaluation
 * trace. Scores count 256 units to the pawn, so s * 100 / 256 gives centipawns, and beyond 32000
 * either way they are mate scores measured in plies from 32768, halved into moves.
 */
#include "base/score_text.h"

#include <cstdio>

namespace pelmoth {

char* format_score_uci(int s, char* buffer) {
    // Example: 512 prints "cp 200"; 32765 is three plies from mate and prints "mate 1".
    if (s > 32000)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate %d", (32768 - s) / 2);
    else if (s < -32000)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "mate -%d", (s + 32768) >> 1);
    else
        std::snprintf(buffer, SCORE_TEXT_SIZE, "cp %d", s * 100 / 256);
    return buffer;
}

char* format_score_console(int s, char* buffer) {
    if (s >= 32768)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "#INF");
    else if (s > 32000)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "+M%d", (32768 - s) >> 1);
    else if (s == -32768)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "-#INF");
    else if (s < -32000)
        std::snprintf(buffer, SCORE_TEXT_SIZE, "-M%d", (s + 32768) >> 1);
    else
        // Whole centipawns first, so a small negative score shows as +0.00.
        std::snprintf(buffer, SCORE_TEXT_SIZE, "%+.2f", static_cast<double>(s * 100 / 256) / 100.0);
    return buffer;
}

void print_trace_row(int phase, const char* name, PackedScore white, PackedScore black) {
    // phase 128 takes only the middlegame part and 0 only the endgame part; at 64, mg 100 and eg
    // 60 blend to 80.
    auto blended = [phase](PackedScore x) { return (phase * score_mg(x) + (128 - phase) * score_eg(x)) / 128; };
    const int wb = blended(white), bb = blended(black);
    // Seven buffers, because all seven texts must stay alive until the single printf uses them.
    char t[7][SCORE_TEXT_SIZE];
    std::printf("%12s |%6s |%6s %6s %6s |%6s %6s %6s\n", name, format_score_console(wb + bb, t[0]),
                format_score_console(wb, t[1]), format_score_console(score_mg(white), t[2]),
                format_score_console(score_eg(white), t[3]), format_score_console(bb, t[4]),
                format_score_console(score_mg(black), t[5]), format_score_console(score_eg(black), t[6]));
}

}  // namespace pelmoth
