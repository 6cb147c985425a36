/*
 * Parses PGN one character at a time. read_all feeds each byte to step, which skips whitespace and
 * move-number dots, skips variations and comments, reads tag lines, or gathers a token. Digit
 * tokens are move numbers or results. Letter tokens are SAN moves, played on the scratch position
 * and passed to the visitor. A result or '*' ends the game: the visitor is called, the game is
 * counted, and the reader restarts from the start FEN. A bad move or the ply limit sets stopped_,
 * so later moves of that game are read but ignored until its result arrives. Only step,
 * skip_comment and skip_variation count lines; the readers that stop at a newline push it back for
 * them.
 */
#include "interface/pgn_reader.h"

#include <cctype>
#include <cstring>

#include "base/gui_output.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "base/log.h"
#include "board/notation.h"
#include "search/score_sheet.h"

namespace dravona {

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// These characters end a token: "1.e4" gives the token "1", then '.', which is skipped, then "e4".
// '[', '*', ')' and '}' do not end a token.
bool issep(int c) { return std::isspace(c) || c == '{' || c == '.' || c == '('; }

// An empty string gives true. A gathered token always holds at least its first character.
bool all_digits(const char* s) {
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

// 'O' starts castling, file letters start pawn moves, and the other letters are pieces.
bool starts_move(int c) { return std::strchr("BKNOQR", c) || (c >= 'a' && c <= 'h'); }

// Appends c to a bounded buffer of `size` bytes holding `*n` characters.
void keep(char* out, std::size_t size, std::size_t* n, int c) {
    // One byte is always left for the terminator, which the caller writes at out[*n]. With size 8,
    // at most 7 characters are kept and the rest are dropped.
    if (*n + 1 < size) out[(*n)++] = static_cast<char>(c);
}

}  // namespace

int res2int(const char* text) {
    if (std::strcmp(text, "1-0") == 0) return 1;
    if (std::strcmp(text, "0-1") == 0) return -1;
    // A draw, '*' and any other text all give 0.
    return 0;
}

bool isend(const char* text) {
    return std::strcmp(text, "1-0") == 0 || std::strcmp(text, "0-1") == 0 || std::strcmp(text, "1/2-1/2") == 0;
}

u32 parse_movetag(char* token) {
    const std::size_t n = std::strlen(token);
    if (n < 2) return PGN_NOTE_NONE;
    const char last = token[n - 1];
    if (last != '!' && last != '?') return PGN_NOTE_NONE;
    // Only the last character is removed, so "e4!?" leaves "e4!" and counts as bad.
    token[n - 1] = 0;
    return last == '!' ? PGN_NOTE_GOOD : PGN_NOTE_BAD;
}

int play_pgnmove_verify(position_record* pos, score_sheet* game, u32 move) {
    if (!move || game->plies >= SHEET_PLIES || !pseudo_verify(pos, move)) return 0;
    // The move is tried and taken back, which rejects moves that leave the king in check, before
    // it is played into the game record.
    if (!makemovepseudo_verify(pos, move)) return 0;
    lazy_unmakemove(pos, move);
    return play_pgnmove(pos, game, move, 0, -1, 0);
}

pgn_reader::pgn_reader(std::FILE* in, pgn_visitor* visitor, long ply_limit)
    : in_(in), visitor_(visitor), ply_limit_(ply_limit), game_(std::make_unique<score_sheet>()) {
    // ready_ records whether the scratch position could be set up; the destructor frees it only
    // then.
    ready_ = position_init(&pos_, 0) != 0;
}

pgn_reader::~pgn_reader() {
    if (ready_) position_done(&pos_);
}

long pgn_reader::read_all() {
    xbsnd_printf("\nscanning games (x1000): \n");
    // The first game starts from the start position as well.
    restart();
    // A final game without a result is neither counted nor passed to game_over.
    for (int c; (c = std::getc(in_)) != EOF;) step(c);
    xbsnd_printf("\ntotal games: %7ld \n", games_);
    return games_;
}

// One character of the text between games and moves; c is 0..255.
void pgn_reader::step(int c) {
    if (c == '\n') {
        ++line_;
        return;
    }
    if (std::isspace(c) || c == '.') return;
    // Every character that is dispatched lies in '(' to '{', so anything else goes straight to the
    // error. A stray ')', ']' or '}' also falls through to it.
    if (c >= '(' && c <= '{') {
        if (c == '(') return skip_variation();
        if (c == '{') return skip_comment();
        if (c == '[') return read_tagln();
        if (c == '*') {
            // token_ holds "*" so that the mismatch message can show it.
            std::snprintf(token_, sizeof token_, "*");
            check_result(c, "*");
            return end_of_game("*");
        }
        if (std::isdigit(c)) return digit_token(c);
        if (starts_move(c)) return move_token(c);
    }
    // The error is only reported; it does not stop the game.
    report_error();
    xbsnd_printf("unrecognized character: %c :%d\n", c, c);
}

void pgn_reader::gettoken(int first) {
    std::size_t n = 0;
    keep(token_, sizeof token_, &n, first);
    for (int c; (c = std::getc(in_)) != EOF;) {
        if (issep(c)) {
            // The separator is pushed back, so step sees it; for example, '{' after "e4" still
            // opens a comment.
            std::ungetc(c, in_);
            break;
        }
        keep(token_, sizeof token_, &n, c);
    }
    token_[n] = 0;
}

// From just after '[' to ']' or the end of the line (left for the caller to
// count). The name is the first word outside quotes, the value the first
// quoted string.
void pgn_reader::read_tagln() {
    char name[PGN_TOKEN_SIZE], value[PGN_TOKEN_SIZE], spare[PGN_TOKEN_SIZE];
    std::size_t n = 0;
    bool name_done = false, value_read = false;
    for (int c; (c = std::getc(in_)) != EOF;) {
        if (c == ']') break;
        if (c == '\n') {
            std::ungetc(c, in_);
            break;
        }
        if (c == '"') {
            // Quoted strings after the first go into spare, so value keeps the first one.
            read_stringln(value_read ? spare : value, PGN_TOKEN_SIZE);
            value_read = true;
            // A quote also ends the name.
            name_done = name_done || n > 0;
        } else if (std::isspace(c)) {
            name_done = name_done || n > 0;
        } else if (!name_done) {
            keep(name, sizeof name, &n, c);
        }
    }
    name[n] = 0;
    if (!value_read) value[0] = 0;
    // The tag line has been consumed even when tags are ignored. A later Result tag overrides an
    // earlier one.
    if (!visitor_->reads_tags()) return;
    if (std::strcmp(name, "Result") == 0 || std::strcmp(name, "result") == 0) {
        tag_result_ = res2int(value);
        tag_seen_ = true;
    }
}

// From just after the opening quote to the closing one, or to the end of the
// line (left unread). A backslash escapes a backslash or a quote; before any
// other character it is kept.
void pgn_reader::read_stringln(char* out, std::size_t size) {
    std::size_t n = 0;
    for (int c; (c = std::getc(in_)) != EOF;) {
        if (c == '"') break;
        if (c == '\n') {
            std::ungetc(c, in_);
            break;
        }
        if (c == '\\') {
            const int next = std::getc(in_);
            // For example, a\"b gives a"b. A backslash before any other character is kept, and
            // that character is pushed back to be read normally.
            if (next == '\\' || next == '"') {
                keep(out, size, &n, next);
                continue;
            }
            keep(out, size, &n, c);
            // A backslash at the end of the file is kept, and reading stops.
            if (next == EOF) break;
            std::ungetc(next, in_);
            continue;
        }
        keep(out, size, &n, c);
    }
    out[n] = 0;
}

void pgn_reader::skip_string() {
    // The text is dropped; only the reading matters.
    char dropped[8];
    read_stringln(dropped, sizeof dropped);
}

// To the closing brace; quoted strings inside may hold one.
void pgn_reader::skip_comment() {
    // An unclosed comment consumes the rest of the file.
    for (int c; (c = std::getc(in_)) != EOF;) {
        if (c == '}') return;
        if (c == '\n') ++line_;
        else if (c == '"') skip_string();
    }
}

// To the matching parenthesis. The depth is counted, so any nesting costs no
// stack; comments inside are skipped whole, so their parentheses do not count.
void pgn_reader::skip_variation() {
    long depth = 1;
    for (int c; (c = std::getc(in_)) != EOF;) {
        if (c == '\n') ++line_;
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return;
        else if (c == '{') skip_comment();
    }
}

void pgn_reader::digit_token(int c) {
    gettoken(c);
    // For example, "12". Dots never reach a token.
    if (all_digits(token_)) return;   // a move number
    if (isend(token_)) {
        char result[PGN_TOKEN_SIZE];
        std::memcpy(result, token_, sizeof result);
        check_result(c, result);
        return end_of_game(result);
    }
    // For example, "1/2" alone gives an error, and it stops the game's moves.
    token_error(c);
}

void pgn_reader::move_token(int c) {
    gettoken(c);
    // The token has already been consumed, so the characters of an ignored move are not dispatched
    // one by one.
    if (stopped_) return;
    const u32 note = parse_movetag(token_);
    const u32 move = SAN2move_quick(&pos_, token_);
    if (!play_pgnmove_verify(&pos_, game_.get(), move)) return token_error(c);
    ++plies_;
    const u64 after = pos_.key;
    // The side to move has switched, so White to move being 0 means White just moved.
    visitor_->moved(*this, key_before_, after, pos_.white_to_move == 0, note);
    // Each move's "before" key is the previous move's "after" key, starting from the start
    // position's key.
    key_before_ = after;
    // With a limit of 10, the 11th ply is replayed and then replay stops.
    if (plies_ > ply_limit_) stopped_ = true;
}

// A result that contradicts the game's Result tag; '*' contradicts any
// decisive tag.
void pgn_reader::check_result(int c, const char* result) {
    // Without a Result tag there is nothing to check. res2int maps '*' to 0, so '*' agrees with a
    // draw tag.
    if (!tag_seen_ || tag_result_ == res2int(result)) return;
    report_error();
    xbsnd_printf("\nch: %c\ntoken: %s\n", c, token_);
    xbsnd_printf("'Tag' result different than 'End' result or missing\n");
}

void pgn_reader::token_error(int c) {
    stopped_ = true;
    report_error();
    xbsnd_printf("\nch: %c\ntoken: %s\n", c, token_);
    // The game record up to the bad move goes to the log.
    if (log_active()) {
        sheet_print_game(stdlog, game_.get(), "?", "?");
        std::fflush(stdlog);
    }
}

void pgn_reader::report_error() {
    xbsnd_printf("\nParsing error in line: %ld\n", line_);
    log_printf("\nParsing error in line: %ld\n", line_);
}

void pgn_reader::end_of_game(const char* result) {
    // The visitor sees the record before restart clears it.
    visitor_->game_over(*this, result);
    ++games_;
    if (games_ % 1000 == 0) xbsnd_printf("*");
    // For example, at 40000 games this prints " 40k" on a new line; a '*' marks each thousand.
    if (games_ % 20000 == 0) xbsnd_printf(" %ldk\n", games_ / 1000);
    restart();
}

void pgn_reader::restart() {
    sheet_clear(game_.get(), START_FEN);
    position_clear(&pos_);
    int error = 0;
    // The error code is not checked.
    position_load_FEN(START_FEN, &pos_, &error);
    build_allinfo(&pos_);
    position_setcheckinfo(&pos_);
    // The start position's key is the first move's "before" key.
    key_before_ = pos_.key;
    plies_ = 0;
    stopped_ = false;
    tag_result_ = 0;
    tag_seen_ = false;
}

}  // namespace dravona
