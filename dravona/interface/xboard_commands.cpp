/*
 * Handles the xboard/winboard protocol: xboard_list joins the xboard rows, the console rows and a
 * tail with the switch to UCI and a default row, and command_processor reads commands against it.
 * Handlers change the board, the score sheet, the search limits and the side the engine plays
 * through the pointers in command_args; many first stop the engine or check idle() before the
 * board changes. "analyze" runs a nested loop over analysis_list, whose handlers keep the engine
 * on the side to move. GUI moves are checked with legalmove, counted against the expected ponder
 * move and played; "result" records the game and feeds book learning.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/sysport.h"
#include "interface/book.h"
#include "interface/console_commands.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "base/pause.h"
#include "board/notation.h"
#include "interface/options.h"
#include "base/program_info.h"
#include "board/move_text.h"
#include "board/position_text.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "interface/startup.h"
#include "base/text_util.h"
#include "interface/engine.h"
#include "search/history.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

// Ponder outcome counters, reset by xb_new and logged by xbcmd_result.
int Pondernone = 0, Ponderhits = 0, Pondermiss = 0;
// Set by "name"; shown as the other player in logged games.
char Opponent_name[FILENAME_SIZE] = "Opponent";

// "level" and "st": moves per period and seconds (base time, increment, time
// per move) the readers take; the clock's centisecond figures stay far from
// overflow.
constexpr long LEVEL_MOVES_MAX = 10000;
// 6,000,000 seconds, the cap for base time, increment and st.
constexpr long LEVEL_SECONDS_MAX = 100000L * 60;

const char* const XBOARD_HELP =
    "This is an xboard/winboard command\n"
    "Please check the winboard protocol at\n"
    "https://www.gnu.org/software/xboard/engine-intf.html";

// Sent in reply to "protover"; done=0 here is closed by done=1 once the memory, option, name and
// san features have gone out.
const char* const FEATURES =
    "feature done=0\nfeature ping=1\nfeature setboard=1\nfeature playother=1\nfeature usermove=1\n"
    "feature time=1\nfeature reuse=1\nfeature analyze=1\nfeature variants=\"normal\"\nfeature colors=0\n"
    "feature name=1\nfeature sigint=0\nfeature sigterm=0\nfeature smp=1\nfeature egt=\"dravona\"\n"
    "feature sn=1\nfeature nps=1\n";

// Takes back the last plies, all of them or, when the game cannot give
// that many back, none: the GUI is told, so that its board and ours never
// part without a word.
void take_back(command_args a, i32 plies, const char* command) {
    // Checked before any take-back, so a refused undo leaves the board and the sheet untouched.
    if (sheet_retractable(a.sheet) < plies) {
        xbsnd_error("no move to take back", command);
        return;
    }
    for (i32 i = 0; i < plies; ++i) takebackthemove(a.pos, a.sheet);
}

// The engine leaves the game, remembering the side it played.
void engine_off_game(command_args a) {
    // The side is remembered only when plies were played, so result can still name the players.
    if (*a.engine_side && sheet_pliesplayed(a.sheet) > 0) *a.last_engine_side = *a.engine_side;
    *a.engine_side = 0;
}

// A mode chosen by "fritz" is kept; UCI_blocked makes a later "uci" be refused by gouci_x2uci.
int xbcmd_xboard(command_args) {
    if (GUI_mode != MODE_ADAPTER) GUI_mode = MODE_XBOARD;
    UCI_blocked = 1;
    xbsnd_str("feature done=0\n\n");
    return 0;
}

int xbcmd_fritz(command_args) {
    GUI_mode = MODE_ADAPTER;
    return 0;
}

int xbcmd_screen(command_args) {
    GUI_mode = MODE_CONSOLE;
    xbsnd_str("# mode = screen\n");
    xbsnd_str("# Type 'help' for a list of useful commands\n\n");
    return 0;
}

int xbcmd_new(command_args a) {
    // While the engine thinks on its own move, "new" is ignored.
    if (ENGINE_STATE == ENGINE_THINKING) return 0;
    stop_engine();
    // Under an adapter only the board and the random table are reset; the other modes also clear
    // the tables, limits, node rate and ponder counters through xb_new. Afterwards white moves and
    // the engine plays side 2.
    if (GUI_mode == MODE_ADAPTER) {
        light_new(a.pos, a.sheet);
        rand_table_init();
    } else {
        log_string("\n\nNEW_GAME\n\n");
        xb_new(a.pos, a.sheet);
    }
    *a.side_to_move = 1;
    *a.engine_side = 2;
    *a.last_engine_side = 0;
    return 0;
}

int xbcmd_go(command_args a) {
    // Ignored unless idle; the engine then takes the side to move.
    if (!idle()) return 0;
    if (!engine_is_off()) stop_engine();
    *a.side_to_move = sidetomove(a.pos);
    *a.engine_side = *a.side_to_move;
    return 0;
}

int xbcmd_force(command_args a) {
    stop_engine();
    update_threat_bb(a.pos);
    engine_off_game(a);
    log_string("Force mode activated\n");
    return 0;
}

int xbcmd_playother(command_args a) {
    // Only with the engine off; the engine takes the side that is not to move.
    if (!engine_is_off()) return 0;
    *a.engine_side = sidetomove(a.pos) == 1 ? 2 : 1;
    return 0;
}

int xbcmd_sd(command_args a) {
    int depth;
    // A word that is no number reports the row's error text and leaves the limit as it was.
    if (std::sscanf(a.rest, "%d", &depth) != 1) {
        command_error(a.error_text);
        return 0;
    }
    setparam_sd(a.limits, depth);
    log_printf("sd --> param.max_depth: %d\n", a.limits->max_depth);
    return 0;
}

// A whole number within lo..hi that the next blank or the end closes.
bool whole_number(const char* text, long lo, long hi, long* out) {
    char* end;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // errno catches strtol's overflow; no digits or a value outside lo..hi also refuse. "40"
    // within 0..10000 passes, while "40x" fails the next test.
    if (end == text || errno == ERANGE || v < lo || v > hi) return false;
    if (*end && !std::isspace(static_cast<unsigned char>(*end))) return false;
    *out = v;
    return true;
}

// Seconds in 0..hi, with a fraction when the GUI set one ("2", "0.5",
// "1.25"), that the next blank or the end closes. No sign, no exponent: a
// word that is not plainly a number of seconds is refused, never read in
// part.
bool seconds_with_fraction(const char* text, long hi, double* out) {
    const char* s = text;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) ++s, ++digits;
    if (*s == '.')
        for (++s; std::isdigit(static_cast<unsigned char>(*s)); ++s) ++digits;
    if (digits == 0 || (*s && !std::isspace(static_cast<unsigned char>(*s)))) return false;
    // The shape was checked above, so strtod reads just the characters the loop accepted.
    const double v = std::strtod(text, nullptr);
    // Only the upper bound needs a check, since no sign was allowed.
    if (v > static_cast<double>(hi)) return false;
    *out = v;
    return true;
}

int xbcmd_level(command_args a) {
    // "level 40 5:30 2" means 40 moves, 330 seconds of base time and 2 seconds of increment.
    char moves_word[TOKEN_SIZE], base[TOKEN_SIZE], inc_word[TOKEN_SIZE];
    const char* s = parsetoken(a.rest, moves_word);
    s = parsetoken(s, base);
    parsetoken(s, inc_word);
    long moves = 0, seconds = 0;
    double inc = 0;
    // All three words must pass before setparam_level, so a bad word leaves the old limits.
    if (!whole_number(moves_word, 0, LEVEL_MOVES_MAX, &moves) || convert_basestr(base, &seconds) != 1 ||
        !seconds_with_fraction(inc_word, LEVEL_SECONDS_MAX, &inc)) {
        command_error(a.error_text);
        return 0;
    }
    setparam_level(a.limits, static_cast<i32>(moves), seconds, inc);
    log_printf("level --> %d moves per %ld, inc=%ld\n", a.limits->moves_to_go, static_cast<long>(a.limits->base_time),
         static_cast<long>(a.limits->increment));
    return 0;
}

int xbcmd_st(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    double seconds;
    if (!seconds_with_fraction(word, LEVEL_SECONDS_MAX, &seconds)) {
        command_error(a.error_text);
        return 0;
    }
    // A fraction passes through: "st 0.5" hands 0.5 seconds to setparam_st.
    setparam_st(a.limits, seconds);
    log_printf("st --> param.max_time: %ld\n", static_cast<long>(a.limits->max_time));
    return 0;
}

int xbcmd_time(command_args a) {
    long cs;
    // The engine's clock in centiseconds; a word that is no number is ignored without an error.
    if (std::sscanf(a.rest, "%ld", &cs) != 1) return 0;
    remaining_time = cs;
    report_stolen_time(a.sheet);   // into the game record: under the game lock
    correct_stolen_time();
    if (LOG_ON) {
        log_game_clock();
        log_printf("time --> remtime_set: %ld\n", cs);
    }
    return 0;
}

int xbcmd_otim(command_args a) {
    long cs;
    if (std::sscanf(a.rest, "%ld", &cs) != 1) return 0;
    // otim only records the opponent's clock; unlike time it writes nothing to the game record.
    opponent_time = cs;
    if (LOG_ON) {
        log_game_clock();
        log_printf("time --> remotim_set: %ld\n", cs);
    }
    return 0;
}

int xbcmd_post(command_args a) {
    // xboard posting sets 2, while a UCI go sets 1; nopost sets 0.
    a.limits->post = 2;
    return 0;
}

int xbcmd_nopost(command_args a) {
    a.limits->post = 0;
    return 0;
}

int xbcmd_movenow(command_args a) {
    log_string("received STOP, move now\n");
    // Only the thinking is ended; the board does not change here, and the threat data is then
    // refreshed.
    enough_thinking();
    update_threat_bb(a.pos);
    return 0;
}

int xbcmd_hard(command_args) {
    // Both "hard" and "easy" act only when Hard_easy is set.
    if (Hard_easy) Ponder = 1;
    return 0;
}

int xbcmd_easy(command_args) {
    if (Hard_easy) {
        Ponder = 0;
        if (is_pondering()) stop_pondering();   // a decision on its own move goes on
    }
    return 0;
}

int xbcmd_undo(command_args a) {
    // Ignored unless idle; an engine still running is stopped before the take-back.
    if (!idle()) return 0;
    if (!engine_is_off()) stop_engine();
    take_back(a, 1, "undo");
    return 0;
}

int xbcmd_remove(command_args a) {
    // A ponder search is stopped first, so remove can act when the engine is only pondering.
    if (is_pondering()) stop_pondering();
    if (!idle()) return 0;
    if (!engine_is_off()) stop_engine();
    take_back(a, 2, "remove");
    return 0;
}

int xbcmd_bk(command_args a) {
    // Book moves are shown when idle or pondering, not during a search on the engine's own move.
    if (idle() || is_pondering()) bk_display(a.pos);
    return 0;
}

int xbcmd_ping(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    char line[TOKEN_SIZE + 8];
    // snprintf keeps the reply within the buffer even for a long word.
    std::snprintf(line, sizeof line, "pong %s\n", word);
    xbsnd_str(line);
    return 0;
}

int xbcmd_protover(command_args) {
    xbsnd_str(FEATURES);
    // memory=1 only when overrides are allowed, the same test xbcmd_memory makes.
    xbsnd_str(Allow_memory_override ? "feature memory=1\n" : "feature memory=0\n");
    option_informGUI();
    char line[PROGRAM_NAME_SIZE + 32];
    std::snprintf(line, sizeof line, "feature myname=\"%s\"\n", Program_name);
    xbsnd_str(line);
    xbsnd_str(SAN_mode ? "feature san=1\n" : "feature san=0\n");
    xbsnd_str("feature done=1\n");
    return 0;
}

int xbcmd_accepted(command_args a) {
    // Only the san feature is tracked; other accepted or rejected features are ignored.
    if (std::strcmp(a.rest, "san") == 0) Accepted_SAN = 1;
    return 0;
}

int xbcmd_rejected(command_args a) {
    if (std::strcmp(a.rest, "san") == 0) Accepted_SAN = 0;
    return 0;
}

int xbcmd_name(command_args a) {
    // The rest of the line, cut to FILENAME_SIZE - 1 characters.
    std::snprintf(Opponent_name, sizeof Opponent_name, "%s", a.rest);
    log_printf("name of opponent -->                                   %s\n", Opponent_name);
    return 0;
}

// The players' names by the side the engine played last.
void player_names(int last_side, const char** white, const char** black) {
    *white = *black = Opponent_name;
    // With last_side 0 both names are the opponent's.
    if (last_side == 1) *white = Program_name;
    if (last_side == 2) *black = Program_name;
}

int xbcmd_result(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    char comment[FILENAME_SIZE] = "";
    // The first {...} comment, braces included, cut to fit the buffer; with no closing brace the
    // rest of the line is taken.
    if (const char* open = std::strchr(a.rest, '{')) {
        const char* close = std::strchr(open, '}');
        std::size_t n = close ? static_cast<std::size_t>(close - open + 1) : std::strlen(open);
        if (n > sizeof comment - 1) n = sizeof comment - 1;
        std::memcpy(comment, open, n);
        comment[n] = 0;
    }
    sheet_set_result_str(a.sheet, word);
    sheet_set_result_msg(a.sheet, comment);
    // The engine's side moves to last_engine_side, so the names and the learning below use the
    // side it played.
    if (*a.engine_side) {
        *a.last_engine_side = *a.engine_side;
        *a.engine_side = 0;
    }
    const char *white, *black;
    player_names(*a.last_engine_side, &white, &black);
    log_game_clock();
    stop_engine();
    if (LOG_ON && log_initialized) {
        sheet_print_game(stdlog, a.sheet, white, black);
        log_printf("PONDER NONE   = %d\n", Pondernone);
        log_printf("PONDER HITS   = %d\n", Ponderhits);
        log_printf("PONDER MISSES = %d\n", Pondermiss);
    }
    // 1 when the engine played side 2, else 0, as sheet_bad_booktransition takes it.
    const i32 engine_colour = *a.last_engine_side == 2 ? 1 : 0;
    if (BT_length > 0 &&
        sheet_bad_booktransition(a.sheet, engine_colour, BT_length, BT_threshold * 256 / 100)) {
        log_string("-- Opening book hole/s found! --\n\n");
        append_book_hole_game(a.sheet, white, black);
    }
    if (Match_report_on) match_report(a.sheet, Opponent_name, *a.last_engine_side, word, comment);
    update_threat_bb(a.pos);
    if (Book_learn && BOOK_LOADED2) {
        const int side = *a.last_engine_side;
        int learned = 2;   // nothing
        // learned is 1 for a win by the engine's side, -1 for a loss, 0 for a draw; any other
        // word, such as "*", teaches nothing.
        if (std::strcmp(word, "1-0") == 0) learned = side == 1 ? 1 : -1;
        else if (std::strcmp(word, "0-1") == 0) learned = side == 2 ? 1 : -1;
        else if (std::strcmp(word, "1/2-1/2") == 0) learned = 0;
        // Learning is keyed by the final position's key.
        if (learned != 2) booklearn_result(a.sheet, a.pos->key, learned);
    }
    return 0;
}

int xbcmd_setboard(command_args a) {
    if (!idle()) return 0;
    // Only when idle, and the engine first goes to force mode, so it plays neither side of the new
    // board.
    xbcmd_force(a);
    setboard_new(a.rest, a.pos, a.sheet);
    return 0;
}

int xbcmd_noop(command_args) { return 0; }

int xbcmd_hint(command_args) {
    // Ponder_move is read once, so the test and the print use the same value.
    const u32 m = Ponder_move;
    if (!m) return 0;
    char mv[MOVE_TEXT_SIZE], line[32];
    std::snprintf(line, sizeof line, "Hint: %s\n", move_convert(mv, m));
    xbsnd_str(line);
    return 0;
}

int xbcmd_egtpath(command_args a) {
    // The path can change only with the engine off.
    if (!engine_is_off()) {
        command_error(a.error_text);
        return 0;
    }
    const char* s = skipblanks(a.rest);
    // Only the dravona kind is handled; "egtpath dravona" with nothing after it clears the path,
    // and other kinds are ignored.
    if (std::strncmp(s, "dravona", 7) != 0) return 0;
    s += 7;
    if (*s == 0) {
        tb_path_main[0] = 0;
        return 0;
    }
    // The word must end at a blank, so "dravonaX ..." is ignored.
    if (!std::isspace(static_cast<unsigned char>(*s))) return 0;
    s = skipblanks(s);
    std::snprintf(tb_path_main, TB_PATH_SIZE, "%s", s);
    // Setting a path turns tablebases on and starts them with the cache size already recorded.
    TB_on = 1;
    dtb_begin(&RAM_allocated_tbc);
    return 0;
}

int xbcmd_memory(command_args a) {
    if (!engine_is_off() || !Allow_memory_override) return 0;
    int mb;
    // A missing or non-positive size reports an error; a larger one is cut to HASH_MB_MAX.
    if (std::sscanf(a.rest, "%d", &mb) != 1 || mb < 1) {
        command_error(a.error_text);
        return 0;
    }
    // No more than the engine announces for its hash tables.
    mb = std::min(mb, HASH_MB_MAX);
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("allocate %d Mb\n", mb);
    log_printf("allocate %d Mb\n", mb);
    const char* outcome = total_allocation(mb) ? "\nsuccess allocating\n" : "problems allocating\n";
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("%s", outcome);
    log_string(outcome);
    return 0;
}

int xbcmd_option(command_args a) {
    if (!engine_is_off()) return 0;
    char name[PARSE_SIZE];
    const char* value = parse(a.rest, '=', name);
    char val[PARSE_SIZE];
    // The value text is copied into val, cut to PARSE_SIZE - 1 characters.
    std::snprintf(val, sizeof val, "%s", value);
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("Received and Parsed: name=|%s|, value=|%s|\n", name, val);
    log_printf("Received and Parsed: name=|%s|, value=|%s|\n", name, val);
    option_process(name, val);
    return 0;
}

int xbcmd_nps(command_args a) {
    long rate;
    if (std::sscanf(a.rest, "%ld", &rate) != 1) {
        command_error(a.error_text);
        return 0;
    }
    // A positive rate sets nodes per second; 0 or below lifts the limit.
    if (rate > 0) node_rate_set(rate);
    else node_rate_disable();
    return 0;
}

// Holds the search until "resume"; "quit" and the end of input end the
// pause as well (1: the loop is to end).
int go_pause() {
    // The search is held first and then the clock, and they are released in the opposite order.
    pause_hold();
    time_pause();
    int quit = 0;
    char line[COMMAND_LINE_SIZE];
    for (;;) {
        if (!xbrcv(line)) {
            quit = 1;
            break;
        }
        trim(line);
        // Every other line during the pause is read and dropped.
        if (std::strcmp(line, "resume") == 0) break;
        if (std::strcmp(line, "quit") == 0) {
            quit = 1;
            break;
        }
    }
    time_resume();
    pause_release();
    return quit;
}

int xbcmd_pause(command_args a) {
    // A quit during the pause runs the normal quit, whose 1 ends the loop.
    if (go_pause()) return xbcmd_quit(a);
    return 0;
}

int xbcmd_white(command_args a) {
    // Ignored unless idle; white is to move and the engine plays side 2. "black" is the mirror
    // image.
    if (!idle()) return 0;
    *a.side_to_move = 1;
    *a.engine_side = 2;
    return 0;
}

int xbcmd_black(command_args a) {
    if (!idle()) return 0;
    *a.side_to_move = 2;
    *a.engine_side = 1;
    return 0;
}

int xbcmd_analyze(command_args a) {
    stop_engine();
    update_threat_bb(a.pos);
    *a.engine_side = 0;
    Analysis_mode = 1;
    // The nested loop returns 2 only through xbana_quit, which ends the outer loop too; "exit"
    // returns here to normal play with 0.
    const int ended_by_quit = command_processor(a.pos, a.sheet, analysis_list, a.limits) == 2;
    Analysis_mode = 0;
    return ended_by_quit ? 1 : 0;
}

int gouci_x2uci(command_args a) {
    // After "xboard" the switch to UCI is refused with an error.
    if (UCI_blocked) {
        xbsnd_error("unknown command", "uci");
        return 0;
    }
    // The UCI loop takes over; when it returns, 1 ends the xboard loop.
    uci_loop(a.pos, a.sheet, a.limits);
    return 1;
}

// Tallies how the GUI's move compares with the expected ponder move: none expected, a miss or a
// hit.
void count_ponder(u32 m) {
    const u32 expected = Ponder_move;
    if (!expected) {
        log_string("------> PONDER NONE\n");
        ++Pondernone;
    } else if (expected != m) {
        log_string("------> PONDER MISS\n");
        ++Pondermiss;
    } else {
        log_string("------> PONDER HIT!\n");
        ++Ponderhits;
    }
}

// Whether a word has the shape of a move, so that a refusal names it an
// illegal move rather than an unknown command.
bool looks_like_move(const char* word) {
    san_parse p;
    // parseSAN gets the index of the last character: 2 for "Nf3".
    return is_xboard_movetype(word) || parseSAN(word, static_cast<int>(std::strlen(word)) - 1, &p);
}

// A move from the GUI, or an unknown word.
int usermove(command_args a, bool analysing) {
    // During analysis the engine thinks all the time, so moves are taken then; in play, a move
    // while it thinks on its own move is refused.
    if (ENGINE_STATE == ENGINE_THINKING && !analysing) {
        xbsnd_error("usermove during thinking", "");
        return 0;
    }
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    if (LOG_ON) {
        log_game_clock();
        log_printf("%s --> move received\n", word);
    }
    // Coordinate notation is tried first, then SAN.
    u32 m = findmove_fromstr(a.pos, word);
    if (!m) m = SAN2move(a.pos, word);
    if (LOG_ON) {
        log_game_clock();
        if (m) log_printf("move received was identified: %d\n", static_cast<int>(m));
        else log_printf("move received was NOT identified\n");
    }
    int rep = 0;
    // legalmove also sets rep when the move repeats a position.
    if (!m || !legalmove(a.sheet, a.pos, m, &rep)) {
        xbsnd_error(looks_like_move(word) ? "Illegal move" : a.error_text, word);
        return 0;
    }
    count_ponder(m);
    // Not pondering: any search is stopped. Pondering on another move: switched to a miss. On a
    // hit the ponder search keeps running while the move is played.
    const bool pondering = is_pondering();
    const bool hit = pondering && m == Ponder_move;
    if (!pondering) stop_engine();
    else if (!hit) ponder_miss_switch();
    if (!playthemove(a.pos, a.sheet, m, id_result{0, 0, 0}, 0)) {
        xbsnd_error(a.error_text, word);
        return 0;
    }
    log_string("------> move played\n");
    // In analysis the engine stops and then follows the new side to move.
    if (analysing) {
        stop_engine();
        *a.engine_side = sidetomove(a.pos);
        return 0;
    }
    // A repetition is claimed as a draw at once.
    if (rep) {
        log_string("------> claiming third repetition draw\n");
        stop_engine();
        xb_claimdraw_3rep(nullptr);
    } else if (const char* text = announce_msg(a.pos)) {
        stop_engine();
        execute_announcement(a.sheet, text);
        engine_off_game(a);
        if (*a.engine_side) *a.last_engine_side = *a.engine_side;
        *a.engine_side = 0;
    } else if (hit) {
        // Only a hit with no draw claim or announcement hands over to ponder_hit_switch.
        ponder_hit_switch();
    }
    return 0;
}

// Moves and unknown words from both loops come here; the analysis flag picks the rules.
int xbcmdana_usermove(command_args a) { return usermove(a, Analysis_mode != 0); }

// The analysis loop's own rows.
void follow_side(command_args a) { *a.engine_side = sidetomove(a.pos); }

// After each board change in analysis the engine follows the side to move.
int xbana_new(command_args a) {
    stop_engine();
    xb_new(a.pos, a.sheet);
    follow_side(a);
    return 0;
}

int xbana_update(command_args) {
    // Sets Periodic_update for the running analysis, the answer to ".".
    Periodic_update = 1;
    return 0;
}

int xbana_undo(command_args a) {
    stop_engine();
    take_back(a, 1, "undo");
    follow_side(a);
    return 0;
}

int xbana_setboard(command_args a) {
    stop_engine();
    setboard_new(a.rest, a.pos, a.sheet);
    follow_side(a);
    return 0;
}

int xbana_bk(command_args a) {
    stop_engine();
    bk_display(a.pos);
    return 0;
}

// 1 ends the analysis loop only; xbcmd_analyze then returns 0.
int xbana_exit(command_args) {
    stop_engine();
    log_string("Exit analysis mode\n");
    return 1;
}

// 2 tells xbcmd_analyze that quit was asked, so the outer loop ends too.
int xbana_quit(command_args a) {
    xbcmd_quit(a);
    return 2;
}

int xbana_pause(command_args a) {
    if (go_pause()) return xbana_quit(a);
    return 0;
}

}  // namespace

// Releases any withheld bestmove before stopping the engine; 1 ends the command loop.
int xbcmd_quit(command_args a) {
    uci_unblockbestmove();
    stop_engine();
    update_threat_bb(a.pos);
    return 1;
}

// Reads MINUTES or MINUTES:SECONDS: "5" is 300 and "5:30" is 330; seconds must be 0..59 and
// minutes at most 100000. Returns 1, or -1 with 0 seconds for empty text, a leading or trailing
// colon, a second colon or a bad number.
int convert_basestr(const char* text, long* seconds) {
    *seconds = 0;
    char t[TOKEN_SIZE];
    std::snprintf(t, sizeof t, "%s", text);
    const std::size_t n = std::strlen(t);
    if (n == 0 || t[0] == ':' || t[n - 1] == ':') return -1;
    char* colon = std::strchr(t, ':');
    long minutes = 0, secs = 0;
    if (colon) {
        *colon = 0;
        if (std::strchr(colon + 1, ':')) return -1;
        if (!whole_number(skipblanks(colon + 1), 0, 59, &secs)) return -1;
    }
    if (!whole_number(skipblanks(t), 0, LEVEL_SECONDS_MAX / 60, &minutes)) return -1;
    *seconds = minutes * 60 + secs;
    return 1;
}

// Parses into a scratch position and copies it over pos only on success; the EPD text after the
// board goes to rest.
int setEPDboard_new(const char* text, position_record* pos, char* rest, std::size_t rest_size) {
    position_record scratch;
    if (!position_init(&scratch, 0)) return 0;
    int error = 0;
    const int ok = position_parse_EPD(text, &scratch, rest, rest_size, &error);
    if (ok) {
        move_stack* own = pos->move_stack;
        position_mirror(&scratch, pos);
        // The scratch position is released below, so pos gets its own move_stack pointer back.
        pos->move_stack = own;
    }
    position_done(&scratch);
    return ok;
}

void setboard_new(const char* text, position_record* pos, score_sheet* sheet) {
    char fen[1025];
    std::snprintf(fen, sizeof fen, "%s", text);
    char rest[EPD_REST_SIZE];
    // On a bad FEN the board stays as it was, and the GUI gets both an error and a user message.
    if (!setEPDboard_new(fen, pos, rest, sizeof rest)) {
        xbsnd_error("wrong FEN or EPD", fen);
        char line[1100];
        std::snprintf(line, sizeof line, "tellusererror Error loading FEN:\n%s\n", fen);
        xbsnd_str(line);
        return;
    }
    // After a good load the tables, clock and sheet restart from this FEN, then the derived data,
    // the EPD fields and the move counter are rebuilt.
    clearbrain();
    game_clock_reset();
    sheet_clear(sheet, fen);
    build_allinfo(pos);
    position_setcheckinfo(pos);
    setFENspecific(rest, pos);
    counter_from_full_move(pos);
}


// Each row's class says how it meets the engine thread (command_class). In
// this loop the engine analyses all the time: the commands that change the
// position stop it first, and a move does too.
const command_entry analysis_list[] = {
    {"new", xbana_new, nullptr, XBOARD_HELP, command_class::waits},
    {".", xbana_update, nullptr, XBOARD_HELP, command_class::any_time},
    {"undo", xbana_undo, nullptr, XBOARD_HELP, command_class::waits},
    {"setboard", xbana_setboard, nullptr, XBOARD_HELP, command_class::waits},
    {"bk", xbana_bk, nullptr, XBOARD_HELP, command_class::waits},
    {"exit", xbana_exit, nullptr, XBOARD_HELP, command_class::waits},
    {"hint", xbcmd_noop, nullptr, XBOARD_HELP, command_class::any_time},
    {"usermove", xbcmdana_usermove, "Illegal move", XBOARD_HELP, command_class::refuses},
    {"display", cmd_display, nullptr, DISPLAY_HELP, command_class::game},
    {"d", cmd_display, nullptr, DISPLAY_HELP, command_class::game},
    {"pause", xbana_pause, nullptr, XBOARD_HELP, command_class::any_time},
    {"quit", xbana_quit, nullptr, XBOARD_HELP, command_class::waits},
    {nullptr, xbcmdana_usermove, "unknown command", nullptr, command_class::refuses},
};

namespace {

// Each row's class says how it meets the engine thread (command_class). The
// time controls only change this loop's limits (a search keeps its own copy)
// and the clocks, which are atomics; "time" writes the measured lag into the
// game record. A move (row "usermove" and the default row) is refused while
// the engine thinks on its own move; while it ponders, the move goes to the
// game, which the ponder search does not use (it searches its own copy).
const command_entry xboard_head[] = {
    {"xboard", xbcmd_xboard, nullptr, "Goes to xboard/winboard mode.", command_class::any_time},
    {"fritz", xbcmd_fritz, nullptr, "Utilized only to improve compatibility with WB adapters from Chessbase TM\n",
     command_class::any_time},
    {"screen", xbcmd_screen, nullptr,
     "Goes to screen mode.\nSame as xboard/winboard, but a better output format for console", command_class::any_time},
    {"new", xbcmd_new, nullptr, XBOARD_HELP, command_class::refuses},
    {"go", xbcmd_go, nullptr, XBOARD_HELP, command_class::refuses},
    {"force", xbcmd_force, nullptr, XBOARD_HELP, command_class::waits},
    {"playother", xbcmd_playother, nullptr, XBOARD_HELP, command_class::refuses},
    {"quit", xbcmd_quit, nullptr, XBOARD_HELP, command_class::waits},
    {"sd", xbcmd_sd, "Wrong parameters", XBOARD_HELP, command_class::any_time},
    {"level", xbcmd_level, "Wrong parameters", XBOARD_HELP, command_class::any_time},
    {"st", xbcmd_st, "Wrong parameters", XBOARD_HELP, command_class::any_time},
    {"time", xbcmd_time, nullptr, XBOARD_HELP, command_class::game},
    {"otim", xbcmd_otim, nullptr, XBOARD_HELP, command_class::any_time},
    {"post", xbcmd_post, nullptr, XBOARD_HELP, command_class::any_time},
    {"nopost", xbcmd_nopost, nullptr, XBOARD_HELP, command_class::any_time},
    {"?", xbcmd_movenow, nullptr, XBOARD_HELP, command_class::waits},
    {"hard", xbcmd_hard, nullptr, XBOARD_HELP, command_class::any_time},
    {"easy", xbcmd_easy, nullptr, XBOARD_HELP, command_class::waits},
    {"undo", xbcmd_undo, nullptr, XBOARD_HELP, command_class::refuses},
    {"remove", xbcmd_remove, nullptr, XBOARD_HELP, command_class::refuses},
    {"bk", xbcmd_bk, nullptr, XBOARD_HELP, command_class::refuses},
    {"ping", xbcmd_ping, nullptr, XBOARD_HELP, command_class::any_time},
    {"protover", xbcmd_protover, nullptr, XBOARD_HELP, command_class::any_time},
    {"accepted", xbcmd_accepted, nullptr, XBOARD_HELP, command_class::any_time},
    {"rejected", xbcmd_rejected, nullptr, XBOARD_HELP, command_class::any_time},
    {"name", xbcmd_name, nullptr, XBOARD_HELP, command_class::any_time},
    {"result", xbcmd_result, nullptr, XBOARD_HELP, command_class::waits},
    {"setboard", xbcmd_setboard, nullptr, XBOARD_HELP, command_class::refuses},
    {"usermove", xbcmdana_usermove, "Illegal move", XBOARD_HELP, command_class::refuses},
    {"random", xbcmd_noop, nullptr, XBOARD_HELP, command_class::any_time},
    {"hint", xbcmd_hint, nullptr, XBOARD_HELP, command_class::any_time},
    {"egtpath", xbcmd_egtpath, nullptr, XBOARD_HELP, command_class::refuses},
    {"egtbpath", xbcmd_egtpath, nullptr, XBOARD_HELP, command_class::refuses},
    {"memory", xbcmd_memory, nullptr, XBOARD_HELP, command_class::refuses},
    {"option", xbcmd_option, nullptr, XBOARD_HELP, command_class::refuses},
    {"nps", xbcmd_nps, nullptr, XBOARD_HELP, command_class::any_time},
    {"pause", xbcmd_pause, nullptr, XBOARD_HELP, command_class::any_time},
    {"white", xbcmd_white, nullptr, XBOARD_HELP, command_class::refuses},
    {"black", xbcmd_black, nullptr, XBOARD_HELP, command_class::refuses},
    {"analyze", xbcmd_analyze, nullptr, XBOARD_HELP, command_class::waits},
    {nullptr, nullptr, nullptr, nullptr, command_class::any_time},
};

const command_entry xboard_tail[] = {
    {"uci", gouci_x2uci, "Error", "Goes to UCI (Universal Chess Interface) mode.", command_class::waits},
    {nullptr, xbcmdana_usermove, "unknown command", nullptr, command_class::refuses},
};

// The xboard commands, the console words, the switch to UCI and the default
// row, in that order.
std::vector<command_entry> build_xboard_table() {
    std::vector<command_entry> t;
    // console_rows and xboard_head end at a null word; xboard_tail's null row is copied too and
    // ends the table as the default row.
    for (const command_entry* r = xboard_head; r->word; ++r) t.push_back(*r);
    for (const command_entry* r = console_rows; r->word; ++r) t.push_back(*r);
    for (const command_entry& r : xboard_tail) t.push_back(r);
    return t;
}

}  // namespace

const command_entry* xboard_list() {
    // Built on the first call; the data pointer then stays valid for the rest of the run.
    static const std::vector<command_entry> table = build_xboard_table();
    return table.data();
}


void clearbrain() {
    transref_clear();
    histheur_table_clear();
    killer_table_clear_all();
    pawntab_clear();
}

// Resets the clock, the sheet and the board to the start position without clearing the tables or
// the limits.
void light_new(position_record* pos, score_sheet* sheet) {
    game_clock_reset();
    sheet_clear(sheet, START_FEN);
    position_clear(pos);
    game_load_FEN(START_FEN, pos, nullptr);
    build_allinfo(pos);
    position_setcheckinfo(pos);
}

void xb_new(position_record* pos, score_sheet* sheet) {
    clearbrain();
    limits_reset(&Limits, &Clocktest);
    node_rate_disable();
    light_new(pos, sheet);
    rand_table_init();
    Pondernone = Ponderhits = Pondermiss = 0;
}

int xboard(position_record* pos, score_sheet* sheet) {
    return command_processor(pos, sheet, xboard_list(), &param_default);
}

void append_book_hole_game(score_sheet* sheet, const char* white, const char* black) {
    // Opened for appending, so earlier games in bookholes.pgn are kept.
    std::FILE* f = std::fopen("bookholes.pgn", "a");
    if (!f) {
        log_string("*********** PROBLEMS with book-opening-holes file\n");
        return;
    }
    // The game goes out in one write, so that a crash leaves no half game.
    char* data = nullptr;
    std::size_t size = 0;
    // If the memory stream cannot be opened, the game is not written.
    if (std::FILE* mem = open_memstream(&data, &size)) {
        sheet_print_game(mem, sheet, white, black);
        std::fclose(mem);
        std::fwrite(data, 1, size, f);
        std::free(data);
    }
    std::fclose(f);
}

// Tries the move on pos and takes it back: 1 when it is regular and makemove_verify accepts it,
// with rep set from the sheet's repetition check on the key after the move.
int legalmove(score_sheet* sheet, position_record* pos, u32 m, int* rep) {
    *rep = 0;
    // On a refused move rep stays 0.
    if (!is_regular_move(m) || !makemove_verify(pos, m)) return 0;
    *rep = sheet_findrep(sheet, pos->key);
    unmakemove(pos, m);
    return 1;
}

}  // namespace dravona
