/*
 * Writes positions as text. A record is first reduced to a minipos holding board, side, castling
 * rights and en-passant square from its current undo entry. That minipos is written as the four
 * EPD fields, and FEN adds the reversible-move count and a full-move number derived from the ply
 * counter. The file also turns a FEN's full-move number into plies, and draws a boxed board either
 * to a stream or, in one block, to standard output.
 */
#include "board/position_text.h"

#include <cstring>

#include "base/gui_output.h"
#include "board/position.h"
#include "board/move_text.h"

namespace dravona {

namespace {

// Rights are written in KQkq order, or '-' when none are set; the returned pointer is past the
// last character and nothing is terminated.
char* put_castling(char* p, u32 rights) {
    if (!rights) {
        *p++ = '-';
        return p;
    }
    if (rights & CASTLE_WK) *p++ = 'K';
    if (rights & CASTLE_WQ) *p++ = 'Q';
    if (rights & CASTLE_BK) *p++ = 'k';
    if (rights & CASTLE_BQ) *p++ = 'q';
    return p;
}

char* put_ep(char* p, u32 ep) {
    // NO_SQ is written as '-' and any larger value as '?', so each case writes one or two
    // characters.
    if (ep == NO_SQ) {
        *p++ = '-';
    } else if (ep > NO_SQ) {
        *p++ = '?';
    } else {
        *p++ = static_cast<char>('a' + sq_file(ep));
        *p++ = static_cast<char>('1' + sq_rank(ep));
    }
    return p;
}

}  // namespace

void position_export_mini(const position_record* pos, minipos* mini) {
    std::memcpy(mini->board, pos->board, sizeof mini->board);
    const undo_entry& u = current_undo(*pos);
    mini->castling = u.castling;
    mini->ep_sq = u.ep_sq;
    mini->white_to_move = pos->white_to_move;
}

char* minipos_export_EPD(const minipos* mini, char* buf) {
    char* p = buf;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const u8 code = mini->board[rank * 8 + file];
            if (!code) {
                ++empty;
                continue;
            }
            // A run of empty squares is flushed as one digit before the next piece, so a rank
            // whose only piece is a pawn on d reads "3p4".
            if (empty) *p++ = static_cast<char>('0' + empty);
            empty = 0;
            *p++ = piece2char(code);
        }
        if (empty) *p++ = static_cast<char>('0' + empty);
        // A slash follows every rank except the first rank, which is written last.
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = mini->white_to_move ? 'w' : 'b';
    *p++ = ' ';
    p = put_castling(p, mini->castling);
    *p++ = ' ';
    p = put_ep(p, mini->ep_sq);
    *p = 0;
    return buf;
}

char* position_export_EPD(const position_record* pos, char* buf) {
    minipos mini;
    position_export_mini(pos, &mini);
    return minipos_export_EPD(&mini, buf);
}

// Plies 0 and 1 are move 1, and plies 2 and 3 are move 2.
u32 full_move_number(const position_record* pos) { return pos->ply / 2 + 1; }

char* position_export_FEN(const position_record* pos, char* buf) {
    position_export_EPD(pos, buf);
    const std::size_t n = std::strlen(buf);
    // The counters are bounded by FEN_TEXT_SIZE, so buf must hold that many bytes.
    std::snprintf(buf + n, FEN_TEXT_SIZE - n, " %u %u", current_undo(*pos).rev_count,
                  full_move_number(pos));
    return buf;
}

int game_load_FEN(const char* text, position_record* pos, int* error) {
    int scratch;
    // The scratch slot lets *error be read below even when the caller passes null.
    if (!error) error = &scratch;
    const int ok = position_load_FEN(text, pos, error);
    // The counter is also converted when the parser fails only because the move counters are
    // missing.
    if (ok || *error == FEN_NO_COUNTERS) counter_from_full_move(pos);
    return ok;
}

void counter_from_full_move(position_record* pos) {
    // Unsigned: the largest full-move number a FEN may carry (2^31 - 1) still
    // fits twice over in the 32-bit counter.
    const u32 full = static_cast<i32>(pos->ply) < 1 ? 1u : pos->ply;
    pos->ply = 2u * (full - 1u) + (pos->white_to_move ? 0u : 1u);
}

void minipos_fshow(std::FILE* f, const minipos* mini) {
    std::fprintf(f, "+-----------------+\n");
    for (int rank = 7; rank >= 0; --rank) {
        std::fprintf(f, "|");
        for (int file = 0; file < 8; ++file) std::fprintf(f, " %c", piece2char(mini->board[rank * 8 + file]));
        std::fprintf(f, " |");
        if (rank == 7 && !mini->white_to_move) std::fprintf(f, " [Black]");
        if (rank == 0 && mini->white_to_move) std::fprintf(f, " [White]");
        if (rank == 4) {
            // At most four letters plus the terminator; with no rights the text stays empty,
            // unlike the '-' that put_castling writes.
            char rights[8];
            char* p = rights;
            if (mini->castling & CASTLE_WK) *p++ = 'K';
            if (mini->castling & CASTLE_WQ) *p++ = 'Q';
            if (mini->castling & CASTLE_BK) *p++ = 'k';
            if (mini->castling & CASTLE_BQ) *p++ = 'q';
            *p = 0;
            std::fprintf(f, "    Castling: %s", rights);
        }
        if (rank == 3) {
            char ep[4];
            *put_ep(ep, mini->ep_sq) = 0;
            std::fprintf(f, "    ep: %s", ep);
        }
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "+-----------------+\n\n");
    std::fflush(f);
}

void position_fdisplay(std::FILE* f, const position_record* pos) {
    minipos mini;
    position_export_mini(pos, &mini);
    minipos_fshow(f, &mini);
}

// The board is many lines: sent as one block, so that no line of the engine
// thread (a "bestmove") lands inside it.
void position_display(const position_record* pos) {
    xbsnd_block([&](std::FILE* f) { position_fdisplay(f, pos); });
}

}  // namespace dravona
