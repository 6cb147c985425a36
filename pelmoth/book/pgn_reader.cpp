/*
 * Splits a PGN file into games and hands out their moves. read_pgn_game reads one tag section and
 * takes the result from its Result tag. It then joins the following lines into moveText until a
 * line opens with '[', and holds that line back as the next game's first line. next_pgn_move walks
 * moveText from cursor one token at a time, so a game's moves must be asked for in order after
 * each read.
 */
#include "book/pgn_reader.h"

#include <cstring>

#include "board/check_info.h"
#include "base/line_reader.h"
#include "board/move_text.h"

namespace pelmoth {

namespace {

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

void read_result_tag(char* tag, int& result) {
    if (char* close = std::strchr(tag, ']')) *close = 0;
    if (!std::strstr(tag, "Result")) return;
    const char* quote = std::strchr(tag, '"');
    if (!quote) return;
    // The tests run on the quoted part in this order. "1/2-1/2", "*" and anything else that holds
    // neither "1-0" nor "0-1" give 0.
    if (std::strstr(quote, "1-0")) result = 1;
    else if (std::strstr(quote, "0-1")) result = -1;
    else result = 0;
}

// Adds a line to the game's move text behind a single blank. When the
// text is full, the line is cut back to a whole word so that no move is read
// from half a token.
void append_move_line(PgnReader& r, int& length, const char* line) {
    // The blank is added only after earlier text and only while a character of room is left.
    if (length > 0 && length < PGN_TEXT_SIZE - 1) r.moveText[length++] = ' ';
    const int room = PGN_TEXT_SIZE - 1 - length;
    int n = static_cast<int>(std::strlen(line));
    if (n > room) {
        n = room;
        while (n > 0 && line[n] != ' ' && line[n] != '\t') --n;
    }
    std::memcpy(r.moveText + length, line, static_cast<size_t>(n));
    length += n;
    r.moveText[length] = 0;
}

}  // namespace

bool read_pgn_game(PgnReader& r, int& result) {
    r.cursor = 0;
    r.moveText[0] = 0;
    char line[PGN_TEXT_SIZE];
    // A held tag line was already counted when it was read, so lineCount is raised only for a
    // fresh line.
    if (r.holding) {
        std::snprintf(line, sizeof line, "%s", r.heldLine.c_str());
        r.holding = false;
    } else if (!read_bounded_line(r.file, line, PGN_TEXT_SIZE)) {
        return false;
    } else {
        ++r.lineCount;
    }
    char* p = const_cast<char*>(skip_blanks(line));
    // End of file inside the tag section returns false, and the game is dropped.
    while (*p == '[') {
        read_result_tag(p, result);
        if (!read_bounded_line(r.file, line, PGN_TEXT_SIZE)) return false;
        ++r.lineCount;
        p = const_cast<char*>(skip_blanks(line));
    }
    int length = 0;
    append_move_line(r, length, p);
    while (read_bounded_line(r.file, line, PGN_TEXT_SIZE)) {
        ++r.lineCount;
        p = const_cast<char*>(skip_blanks(line));
        if (*p == '[') {
            r.heldLine = p;
            r.holding = true;
            break;
        }
        append_move_line(r, length, p);
    }
    return true;
}

bool next_pgn_move(PgnReader& r, const Position& pos, Move& move) {
    const char* text = r.moveText;
    for (;;) {
        int i = r.cursor;
        while (text[i] == ' ' || text[i] == '\t') ++i;
        // A brace comment is passed over up to its closing brace; the brace then starts the next
        // token.
        if (text[i] == '{') {
            while (text[i] && text[i] != '}') ++i;
        }
        if (!text[i]) {
            r.cursor = i;
            move = 0;
            return false;
        }
        const int start = i;
        while (text[i] && text[i] != ' ' && text[i] != '\t') ++i;
        r.cursor = i;
        char token[PGN_TOKEN_SIZE];
        const int length = i - start < PGN_TOKEN_SIZE - 1 ? i - start : PGN_TOKEN_SIZE - 1;
        std::memcpy(token, text + start, static_cast<size_t>(length));
        token[length] = 0;
        const char* word = token;
        // "12.e4" is read as "e4". A bare "12." leaves an empty word, and it is skipped like any
        // token that does not parse.
        if (const char* dot = std::strchr(token, '.')) word = dot + 1;
        const Move m = *word ? parse_move(word, pos) : 0;
        if (!m) continue;
        move = m;
        // A parsed move that does not fit the position returns false with move set, which ends the
        // replay of that game.
        return move_is_possible(pos, m) && legal_here(pos, m);
    }
}

}  // namespace pelmoth
