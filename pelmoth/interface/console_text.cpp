/*
 * Builds console text: clock readings, principal variations in SAN, and the board diagram with its
 * FEN, keys and piece-square sums. format_pv plays each move on the caller's position so the next
 * move's SAN can be written, then takes all the moves back before returning.
 */
#include "interface/console_text.h"

#include <cstdio>
#include <cstring>

#include "board/check_info.h"
#include "board/move_text.h"
#include "base/score_text.h"
#include "board/setup.h"
#include "board/tables.h"

namespace pelmoth {

char* format_time(int ms, char* buffer) {
    // 125000 ms gives 125 s and prints 02:05.
    const int s = ms / 1000;
    std::snprintf(buffer, TIME_TEXT_SIZE, "%02d:%02d", s / 60, s % 60);
    return buffer;
}

char* format_pv(const Move* moves, Position& pos, char* buffer) {
    PositionState states[PV_TEXT_MOVES];
    int played = 0;
    size_t used = 0;
    buffer[0] = 0;
    for (int i = 0; moves && moves[i] && i < PV_TEXT_MOVES; ++i) {
        const Move m = moves[i];
        // Each move is tested where it stands, after the moves before it have been played.
        if (!move_is_possible(pos, m) || !legal_here(pos, m)) break;
        char san[MOVE_TEXT_SIZE];
        format_san(m, pos, san);
        const bool more = moves[i + 1] != 0;
        used += static_cast<size_t>(
            std::snprintf(buffer + used, PV_TEXT_SIZE - used, more ? "%s " : "%s", san));
        // Playing the move lets the next SAN be written in its own position. The check data is
        // refreshed for the next test and SAN.
        do_move(pos, m, states[played]);
        update_check_info(pos);
        ++played;
    }
    while (played > 0) undo_move(pos, pos.state->move), --played;
    return buffer;
}

void print_board(const Position& pos) {
    const char* const rule = "  +---+---+---+---+---+---+---+---+";
    std::printf("    A   B   C   D   E   F   G   H\n");
    // Rank 8 is printed first, so White sits at the bottom.
    for (int rank = 7; rank >= 0; --rank) {
        std::printf("%s\n%c ", rule, '1' + rank);
        for (int file = 0; file < 8; ++file) {
            const u32 p = pos.board[make_square(file, rank)];
            std::printf("| %c ", p ? piece_char(p) : ' ');
        }
        std::printf("|\n");
    }
    std::printf("%s\n", rule);
    char fen[FEN_BUFFER_SIZE];
    std::printf("FEN: %s\n", write_fen(pos, fen));
    const PositionState& st = *pos.state;
    char mg[SCORE_TEXT_SIZE], eg[SCORE_TEXT_SIZE];
    std::printf("Hashkey: %016llx mgpsq: %s\n", static_cast<unsigned long long>(st.key),
                format_score_console(score_mg(st.psq), mg));
    std::printf("Pawnkey: %016llx egpsq: %s\n", static_cast<unsigned long long>(st.pawnKey),
                format_score_console(score_eg(st.psq), eg));
    std::printf("Mtrlkey: %08x\n", static_cast<unsigned>(st.materialKey));
}

}  // namespace pelmoth
