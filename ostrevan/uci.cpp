/*
 * Reads UCI commands line by line and answers them: command_loop reads a line, dispatch picks the
 * handler by the word it starts with, and uci_position and uci_go work on one shared game
 * position. A "go" resets the search state, turns the command's limits into depth, node and time
 * bounds, runs think and prints bestmove. While think runs, the search reaches check_input through
 * input_poll, which handles stop, ponderhit, quit and isready from the same input. An isready seen
 * then is answered by the loop once the search returns. engine_startup must run before the loop,
 * since it sets options, the tables, the book and the start position.
 */
#include "uci.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book.h"
#include "clock.h"
#include "eval.h"
#include "input.h"
#include "material.h"
#include "movegen.h"
#include "options.h"
#include "output.h"
#include "search.h"
#include "search_info.h"
#include "think.h"
#include "tt.h"

namespace ostrevan {

// Points at option_values once engine_startup has run and is null before, so nothing may read
// options earlier.
uci_options* options = nullptr;

namespace {

// Longest line the main loop keeps; a "position ... moves" line of a long game needs the room.
constexpr std::size_t MAIN_LINE_CAP = 65535;
// check_input only matches short words (quit, stop, ponderhit, isready), so a small bound is
// enough while searching.
constexpr std::size_t POLL_LINE_CAP = 255;

uci_options option_values;
position game;
bool game_is_valid = false;   // false after a FEN that could not be set up
// Set by check_input when isready arrives mid-search; command_loop sends the deferred readyok
// before its next read.
int pending_readyok = 0;

const char* skip_blanks(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

// Prefix test, so "uci" also matches "ucinewgame" and callers must try longer words first.
bool starts_with(const char* s, const char* word) { return std::strncmp(s, word, std::strlen(word)) == 0; }

// The decimal number after `key` and one separating character, 0 when absent.
i64 number_after(const char* text, const char* key) {
    // Example: in "wtime 60000 btime 58000" with key "btime", the pointer lands past the key,
    // skips the space and reads 58000; the clamp to plus or minus 2^40 keeps later sums and
    // products within i64.
    const char* at = std::strstr(text, key);
    if (!at) return 0;
    at += std::strlen(key);
    // A key at the very end of the text has no number after it.
    if (!*at) return 0;
    ++at;
    char* end = nullptr;
    const long long v = std::strtoll(at, &end, 10);
    // No digits after the separator, as in "depth x", counts as absent.
    if (end == at) return 0;
    return std::clamp<long long>(v, -(1LL << 40), 1LL << 40);
}

// Also marks the game valid again after an earlier FEN that failed.
void setup_start(position& p) {
    set_start_position(p);
    game_is_valid = true;
}

void play_moves(position& p, const char* s) {
    char token[16];
    // Each pass takes one blank-separated word, looks it up among the legal moves of the current
    // position and plays it; the first word that matches none is reported and ends the list.
    while (*(s = skip_blanks(s))) {
        std::size_t len = 0;
        const char* word = s;
        while (s[len] && s[len] != ' ' && s[len] != '\t') ++len;
        s += len;
        // Words longer than 15 characters are cut to fit token.
        std::snprintf(token, sizeof token, "%.*s", int(std::min<std::size_t>(len, sizeof token - 1)), word);
        move_list legal;
        generate_legal_moves(p, legal, true);
        const packed_move m = move_from_text(legal, token);
        if (!m) {
            send_message(TO_GUI, "info string Illegal move: %.*s\n", int(std::min<std::size_t>(len, 64)), word);
            return;
        }
        undo_record u;
        make_move(p, u, m);
        // A zero fifty-move count follows a pawn move or capture, after which no earlier position
        // can recur, so the key history starts over.
        if (p.fifty == 0) restart_key_history(p);
    }
}

void reset_search_info() {
    SearchInfo& si = search_info;
    // Every field goes back to its default before the ones below get their own values.
    si = SearchInfo{};
    // Stays ABORTED until set_limits picks THINKING, PONDERING or ANALYSING.
    si.thinking_status = ABORTED;
    // 128 is the deepest search allowed, the same cap set_limits applies to depth and mate.
    si.depth_limit = 128;
    // Input is polled every 1024 nodes: at a few thousand nodes per second (a
    // loaded machine, a sanitizer build) 8192 would leave "stop" waiting.
    si.poll_interval = 1024;
    // start_time is the base that the time budgets are added to.
    si.start_time = si.last_info_time = now_ms();
    si.score_before_last = si.last_score = si.iteration_best = -INF;
    clear_search_tables();
    // A zero first entry marks an empty searchmoves list, which set_limits tests.
    searchmoves_list[0] = 0;
}

void set_clock_limits(const char* text, const position& p, bool ponder) {
    SearchInfo& si = search_info;
    const bool white = p.side == WHITE;
    const char* clock_key = white ? "wtime" : "btime";
    // Only the clock and increment of the side to move count.
    i64 t = number_after(text, clock_key);
    const i64 inc = std::max<i64>(0, number_after(text, white ? "winc" : "binc"));
    // A clock given as 0 or less (the GUI's clock ran out) still answers at once.
    if (t <= 0 && std::strstr(text, clock_key)) t = 1;
    // No clock for this side: the time limit stays as movetime left it, or unset.
    if (t <= 0) return;
    si.time_is_limited = 1;
    const i64 buffer = std::max<i64>(0, options->time_buffer);
    // Example with wtime 60000, winc 1000, a buffer of 1000 and no movestogo: avail = 57000 - 1000
    // = 56000, mtg = 30, incpart = 800, soft = 1866 + 800 = 2666 ms, hard = 22400 + 800 = 23200
    // ms; with ponder soft becomes 2666 + 666 = 3332.
    i64 avail = t * 95 / 100 - buffer;
    if (avail < 0) avail = 0;
    const i64 togo = number_after(text, "movestogo");
    // A movestogo outside 1 to 30, or none at all, plans for 30 moves.
    const i64 mtg = togo >= 1 && togo <= 30 ? togo : 30;
    const i64 incpart = inc * 4 / 5;
    i64 soft = avail / mtg + incpart;
    if (ponder) soft += soft / 4;
    soft = std::min(soft, avail);
    i64 hard = avail * 2 / 5 + incpart;
    // hard ends up between soft and avail; the 2 ms floors below keep both positive even when
    // avail is 0.
    hard = std::min(std::max(hard, soft), avail);
    soft = std::max<i64>(soft, 2);
    hard = std::max<i64>(hard, 2);
    send_message(TO_LOG, "info string Time is limited: ");
    send_message(TO_LOG, "max = %d, ", int(soft));
    send_message(TO_LOG, "abs = %d\n", int(hard));
    si.allotted = u64(soft);
    // The limits are absolute times on the same clock as start_time; allotted keeps the soft
    // budget itself.
    si.soft_limit = si.start_time + u64(soft);
    si.hard_limit = si.start_time + u64(hard);
}

void set_limits(const char* text, position& p) {
    SearchInfo& si = search_info;
    const i64 depth = number_after(text, "depth"), nodes = number_after(text, "nodes");
    const i64 mate = number_after(text, "mate"), movetime = number_after(text, "movetime");
    // Keys are found anywhere in the text by substring, not by their place in it.
    const bool infinite = std::strstr(text, "infinite") != nullptr, ponder = std::strstr(text, "ponder") != nullptr;
    // The moves after "searchmoves" are checked against the legal moves of p before
    // searchmoves_list is tested below.
    if (const char* sm = std::strstr(text, "searchmoves")) {
        move_list legal;
        generate_legal_moves(p, legal, true);
        parse_searchmoves(legal, sm + std::strlen("searchmoves"), searchmoves_list);
    }
    if (infinite) {
        si.depth_is_limited = 1, si.depth_limit = 128;
        send_message(TO_LOG, "info string Infinite\n");
    }
    if (depth > 0) {
        // Depths above 128 are cut to 128.
        si.depth_is_limited = 1, si.depth_limit = int(std::min<i64>(depth, 128));
        send_message(TO_LOG, "info string Depth is limited to %d half moves\n", si.depth_limit);
    }
    if (mate > 0) {
        // A mate in n moves needs 2n - 1 half moves: "mate 3" searches to depth 5.
        si.depth_is_limited = 1, si.depth_limit = int(std::min<i64>(2 * mate - 1, 128));
        send_message(TO_LOG, "info string Mate in %d half moves\n", si.depth_limit);
    }
    if (nodes > 0) {
        si.nodes_are_limited = 1, si.node_limit = u64(nodes);
        send_message(TO_LOG, "info string Nodes is limited to %d positions\n", int(std::min<i64>(nodes, 2147483647)));
    }
    if (searchmoves_list[0]) {
        si.moves_are_limited = 1;
        send_message(TO_LOG, "info string Moves is limited\n");
    }
    // movetime sets both limits to the same moment; set_clock_limits runs after it and overwrites
    // them when the command also gives this side's clock.
    if (movetime > 0) {
        si.time_is_limited = 1;
        si.allotted = u64(movetime);
        si.soft_limit = si.hard_limit = si.start_time + u64(movetime);
        send_message(TO_LOG, "info string Fixed time per move: %d ms\n", int(std::min<i64>(movetime, 2147483647)));
    }
    set_clock_limits(text, p, ponder);
    // Infinite takes precedence over ponder, and ponder over a plain search.
    if (infinite) {
        si.thinking_status = ANALYSING;
        send_message(TO_LOG, "info string Search status is ANALYSING\n");
    } else if (ponder) {
        si.thinking_status = PONDERING;
        send_message(TO_LOG, "info string Search status is PONDERING\n");
    } else {
        si.thinking_status = THINKING;
        send_message(TO_LOG, "info string Search status is THINKING\n");
    }
}

void answer_no_move() {
    send_message(TO_GUI, "info string No legal move found. Start a new game.\n\n");
    // A GUI waits for "bestmove" after every "go": the null move tells it there is none.
    send_message(TO_GUI, "bestmove 0000\n\n");
}

void dispatch(const std::string& line) {
    const char* s = line.c_str();
    // rest skips the command word and one separator: "go depth 5" gives "depth 5", a bare "go"
    // gives the empty string.
    auto rest = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        return s[n] ? s + n + 1 : s + n;
    };
    // ucinewgame is tested before uci, whose prefix it also matches.
    if (starts_with(s, "ucinewgame")) clear_hash();
    else if (starts_with(s, "uci")) uci_identify();
    else if (starts_with(s, "debug")) {
    } else if (starts_with(s, "isready")) {
        // A GUI waits here before its clocks run: the moment to take the pages of a resized table.
        commit_hash_table();
        send_message(TO_GUI, "readyok\n");
    } else if (starts_with(s, "position")) uci_position(game, rest("position"));
    else if (starts_with(s, "go")) uci_go(rest("go"), game);
    else if (starts_with(s, "setoption")) uci_setoption(rest("setoption"));
    else if (starts_with(s, "testloop") || starts_with(s, "stop")) {
    } else if (starts_with(s, "quit")) uci_quit();
    else send_message(TO_GUI, "info string Unknown UCI command.\n");
}

}  // namespace

// The Hash and Pawn Hash ranges announced here match the clamps in uci_setoption.
void uci_identify() {
    send_message(TO_GUI, "id name Ostrevan %s\n", "1.2");
    send_message(TO_GUI, "id author the Ostrevan developers\n");
    send_message(TO_GUI, "option name Hash type spin min 1 max 4096 default %d\n", 32);
    send_message(TO_GUI, "option name Pawn Hash type spin min 1 max 128 default %d\n", 32);
    send_message(TO_GUI, "option name Clear Hash type button\n");
    send_message(TO_GUI, "option name Ponder type check default false\n");
    send_message(TO_GUI, "option name OwnBook type check default false\n");
    send_message(TO_GUI, "option name Book File type string default OstrevanBookSmall.bin\n");
    send_message(TO_GUI, "option name Book Move Limit type spin min 0 max 256 default 128\n");
    send_message(TO_GUI, "option name Time Buffer type spin min 0 max 10000 default 1000\n");
    send_message(TO_GUI, "option name Contempt type spin min -100 max 100 default 0\n");
    // uciok ends the identification and option list.
    send_message(TO_GUI, "uciok\n");
}

void uci_setoption(const char* text) {
    // Name and value are found by substring, and the value runs to the end of the line, so a book
    // path may contain blanks.
    const char* name = std::strstr(text, "name ");
    if (!name) return;
    name += 5;
    const char* value = std::strstr(text, "value ");
    if (value) value += 6;
    // A missing or non-numeric value reads as 0.
    const long long number = value ? std::strtoll(value, nullptr, 10) : 0;
    auto clamp_int = [](long long v) { return i32(std::clamp<long long>(v, -2147483647LL, 2147483647LL)); };
    // Names match by prefix, in this order.
    if (starts_with(name, "Hash")) {
        // Sizes are clamped to the announced ranges before allocating.
        if (value) alloc_hash_table(u64(std::clamp<long long>(number, 1, 4096)));
    } else if (starts_with(name, "Pawn Hash")) {
        if (value) alloc_pawn_table(u64(std::clamp<long long>(number, 1, 128)));
    } else if (starts_with(name, "Clear Hash")) {
        clear_hash();
    } else if (starts_with(name, "OwnBook")) {
        // Any value starting with 't' turns the book on; anything else turns it off.
        if (value) options->own_book = value[0] == 't' ? 1 : 0;
    } else if (starts_with(name, "Book File")) {
        if (value) book_open(value);
    } else if (starts_with(name, "Book Move Limit")) {
        if (value) options->book_move_limit = clamp_int(number);
    } else if (starts_with(name, "Time Buffer")) {
        if (value) options->time_buffer = clamp_int(number);
    } else if (starts_with(name, "Contempt")) {
        if (value) options->contempt = clamp_int(number);
    }
}

void uci_position(position& p, const char* text) {
    const char* s = skip_blanks(text);
    if (starts_with(s, "startpos")) {
        // 8 is the length of "startpos".
        s = skip_blanks(s + 8);
        setup_start(p);
    } else if (starts_with(s, "fen")) {
        s = skip_blanks(s + 3);
        // A FEN that fails leaves game_is_valid false, so no moves are played and every go answers
        // with no move until a good position arrives.
        game_is_valid = parse_fen(p, s);
        const char* moves = std::strstr(s, "moves");
        // Without "moves", s jumps to the end of the text and nothing more is played.
        s = moves ? moves : s + std::strlen(s);
    }
    s = skip_blanks(s);
    // Text starting with neither word leaves the position as it was, and moves may still be played
    // on it.
    if (!starts_with(s, "moves") || !game_is_valid) return;
    play_moves(p, s + 5);
    // ply counts from the position reached after the moves.
    p.ply = 0;
}

void parse_searchmoves(const move_list& legal, const char* text, packed_move* out) {
    int n = 0;
    const char* s = skip_blanks(text);
    // Stops one short of MAX_MOVES to leave room for the terminating 0.
    while (*s && n < MAX_MOVES - 1) {
        std::size_t len = 0;
        while (s[len] && s[len] != ' ' && s[len] != '\t') ++len;
        char token[10];
        // Tokens are cut to 9 characters.
        std::snprintf(token, sizeof token, "%.*s", int(std::min<std::size_t>(len, 9)), s);
        s = skip_blanks(s + len);
        // The list ends at the first word not shaped like two squares (file a-h, rank 1-8), so
        // later text is not read as moves.
        if (std::strlen(token) < 4 || token[0] < 'a' || token[0] > 'h' || token[1] < '1' || token[1] > '8' ||
            token[2] < 'a' || token[2] > 'h' || token[3] < '1' || token[3] > '8')
            break;
        // A well-shaped move that is not legal is skipped without ending the list.
        if (const packed_move m = move_from_text(legal, token)) out[n++] = m;
    }
    out[n] = 0;
}

void uci_go(const char* text, position& p) {
    reset_search_info();
    // Without an "isready" since the table was resized, this search pays for
    // its pages once, on its own clock (started above), rather than page by page.
    commit_hash_table();
    // After a FEN that failed, go still answers with bestmove 0000.
    if (!game_is_valid) {
        answer_no_move();
        return;
    }
    set_limits(text, p);
    // Example with contempt 20: the side to move scores a draw as -20 and the opponent as +20, so
    // the engine counts a draw against itself.
    const i32 contempt = std::clamp(options->contempt, -30000, 30000);
    draw_score[p.side] = -contempt;
    draw_score[p.side ^ 1] = contempt;
    p.ply = 0;
    think(p);
    search_info.thinking_status = ABORTED;
    // think finding no best move is answered the same way as an invalid game.
    if (search_info.best_move) {
        send_message(TO_GUI, "bestmove %s", move_to_text(search_info.best_move));
        if (search_info.ponder_move) send_message(TO_GUI, " ponder %s", move_to_text(search_info.ponder_move));
        send_message(TO_GUI, "\n\n");
    } else {
        answer_no_move();
    }
}

void check_input() {
    if (!input_line_ready()) return;
    std::string line;
    // End of input during a search quits like a quit command.
    if (!read_input_line(line, POLL_LINE_CAP)) uci_quit();
    send_message(TO_LOG, "%s\n", line.c_str());
    SearchInfo& si = search_info;
    const char* s = line.c_str();
    // Any other command arriving mid-search, position or go included, is logged and dropped.
    if (starts_with(s, "quit")) {
        uci_quit();
    } else if (starts_with(s, "stop")) {
        // Clearing held_status also releases a search the node limit already stopped.
        si.thinking_status = ABORTED;
        si.held_status = 0;
        send_message(TO_LOG, "info string Aborting search\n");
    } else if (starts_with(s, "ponderhit")) {
        // On ponderhit the search stops at once when it has reached depth 8 with a single root
        // move or a mate seen over three or more iterations, or when the hard limit has passed;
        // otherwise it goes on as THINKING.
        if (si.held_status) {
            // The node limit has already stopped the search: the move is ready.
            si.held_status = 0;
        } else if ((si.iteration_depth >= 8 && (si.root_moves == 1 || si.mate_iterations >= 3)) ||
            (si.time_is_limited && now_ms() > si.hard_limit)) {
            si.thinking_status = ABORTED;
            send_message(TO_LOG, "info string Has searched enough the ponder move: aborting\n");
        } else {
            si.thinking_status = THINKING;
        }
    } else if (starts_with(s, "isready")) {
        // readyok is deferred to command_loop, which sends it once the search has returned and
        // before reading the next command.
        pending_readyok = 1;
    }
}

void uci_quit() {
    book_close();
    free_hash_table();
    close_output_files();
    std::fflush(stdout);
    // Ends the process from anywhere, including from inside a search through check_input.
    std::exit(0);
}

void engine_startup() {
    // Unbuffered stdout sends each reply to the GUI as it is written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    open_output_files();
    send_message(TO_GUI, "Ostrevan %s by the Ostrevan developers\n", "1.2");
    send_message(TO_GUI, "Use Universal Chess Interface(UCI) commands\n");
    // options must be set before anything reads it, such as the time buffer in set_clock_limits.
    options = &option_values;
    init_evaluation();
    book_open("OstrevanBookSmall.bin");
    // 32 matches the default announced for both tables.
    alloc_pawn_table(32);
    alloc_hash_table(32);
    // Committed here, so the first search does not pay for the table's pages.
    commit_hash_table();
    alloc_eval_cache();
    setup_start(game);
    pending_readyok = 0;
    // From here the search reaches check_input through input_poll.
    input_poll = check_input;
}

void command_loop() {
    std::string line;
    for (;;) {
        // A readyok deferred by check_input goes out before the next command is read.
        if (pending_readyok) {
            send_message(TO_GUI, "readyok\n");
            pending_readyok = 0;
        }
        // End of input is handled as quit, which ends the process.
        if (!read_input_line(line, MAIN_LINE_CAP)) line = "quit";
        send_message(TO_LOG, "Command: %s\n", line.c_str());
        dispatch(line);
    }
}

}  // namespace ostrevan
