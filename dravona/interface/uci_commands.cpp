/*
 * Handles the UCI protocol: uci and uci_loop hand uci_list, which maps each command word to a
 * handler, to command_processor. "position" rebuilds the game from startpos or a FEN and replays
 * the listed moves. "go" resets the Ucigo_list table, fills it from the tokens and turns it into
 * search limits. Bestmove_isblocked, with block_bestmove_key_lock, withholds the best move under
 * "go infinite" and "go ponder" until "stop" or "ponderhit" releases it. Position_refused, set
 * through uci_position_refused, makes the next "go" refuse to search.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/notation.h"
#include "interface/console_commands.h"
#include "interface/options.h"
#include "board/position_text.h"
#include "base/program_info.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "interface/startup.h"
#include "base/text_util.h"
#include "interface/engine.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

// 1 while a bestmove is withheld; the block and unblock functions change it only on a real
// transition, so the key lock is taken and released once each.
int Bestmove_isblocked = 0;
// The last "position" line was refused (too long): the game is not the GUI's.
bool Position_refused = false;


// The go tokens; a value of -1 marks a flag.
struct ucigo_row {
    const char* token;
    // The number read for the token; flag rows keep -1 here, which is how uciparse_go tells them
    // from valued tokens.
    i64 value;
    // Set to 1 only by the current "go" line; cleared when each line is parsed.
    int present;
};
// Indices into Ucigo_list; the table's row order must match this order.
enum : int {
    GO_PONDER, GO_INFINITE, GO_WTIME, GO_BTIME, GO_WINC, GO_BINC, GO_MOVESTOGO, GO_DEPTH,
    GO_NODES, GO_MATE, GO_MOVETIME, GO_ROWS
};
// The nullptr row after the last token ends every scan of the table.
ucigo_row Ucigo_list[GO_ROWS + 1] = {
    {"ponder", -1, 0},   {"infinite", -1, 0}, {"wtime", 0, 0},     {"btime", 0, 0},
    {"winc", 0, 0},      {"binc", 0, 0},      {"movestogo", 0, 0}, {"depth", 0, 0},
    {"nodes", 0, 0},     {"mate", 0, 0},      {"movetime", 0, 0},  {nullptr, 0, 0},
};

// Stops a running engine thread; a withheld bestmove is let through first
// so that the thread can always end.
void stop_for_command() {
    uci_unblockbestmove();
    stop_engine();
}

// "force": the engine leaves the game.
void take_engine_off(command_args a) {
    stop_for_command();
    update_threat_bb(a.pos);
    // The side is remembered only when plies were played, so a force before any move keeps the
    // earlier last side.
    if (*a.engine_side && sheet_pliesplayed(a.sheet) > 0) *a.last_engine_side = *a.engine_side;
    *a.engine_side = 0;
}

// Clears the sheet and the position and loads fen; on a bad FEN it logs the error code and falls
// back to the start position, so the board is never left empty. Returns 1 only when fen itself
// loaded.
int uci_reset(const char* fen, position_record* pos, score_sheet* sheet) {
    sheet_clear_keeplags(sheet, fen);
    position_clear(pos);
    int error = 0;
    int ok = game_load_FEN(fen, pos, &error);
    if (!ok) {
        log_printf("Error loading FEN: %d\n", error);
        sheet_clear_keeplags(sheet, START_FEN);
        position_clear(pos);
        game_load_FEN(START_FEN, pos, nullptr);
    }
    // The derived board data and check info are rebuilt after either load, before any move is
    // tried on the position.
    build_allinfo(pos);
    position_setcheckinfo(pos);
    return ok;
}

// Resets to the start position and returns the text after leading blanks, where "moves" may
// follow.
const char* softreset(const char* text, position_record* pos, score_sheet* sheet) {
    uci_reset(START_FEN, pos, sheet);
    return skipblanks(text);
}

// The FEN before "moves", with " 0 1" added to a four-field FEN.
const char* softsetpos(const char* text, position_record* pos, score_sheet* sheet) {
    const char* s = skipblanks(text);
    // Only the first "moves" counts; everything before it, trailing blank included, is taken as
    // the FEN.
    const char* moves = std::strstr(s, "moves");
    const char* end = moves ? moves : s + std::strlen(s);
    char fen[260];
    std::size_t n = static_cast<std::size_t>(end - s);
    // The FEN is cut at 255 characters, leaving room in the 260-byte buffer for the 4 bytes of " 0
    // 1" and the terminator.
    if (n > 255) n = 255;
    std::memcpy(fen, s, n);
    fen[n] = 0;
    int fields = 0;
    // Counts blank-separated fields: "8/8/8/8/8/8/8/k6K w - -" gives 4, so the halfmove and
    // fullmove counters are filled in.
    for (const char* p = skipblanks(fen); *p; p = skipblanks(jmp2blanks(p))) ++fields;
    if (fields == 4) std::strcat(fen, " 0 1");
    log_printf("Setting position (soft): |%s|\n", fen);
    uci_reset(fen, pos, sheet);
    // Hands back the "moves" word itself, or the end, so the caller's next token decides whether
    // moves follow.
    return end;
}

// Plays one move given as text; 0 when legalmove refuses it or playthemove fails.
int uci_move(const char* text, position_record* pos, score_sheet* sheet) {
    const u32 m = findmove_fromstr(pos, text);
    int rep;
    if (!legalmove(sheet, pos, m, &rep)) return 0;
    return playthemove(pos, sheet, m, id_result{0, 0, 0}, 0) ? 1 : 0;
}

// Returns 0 for a word other than startpos or fen, and stops at the first move that does not play,
// keeping the moves before it on the board.
int uciparse_position(const char* rest, position_record* pos, score_sheet* sheet) {
    char token[TOKEN_SIZE];
    const char* s = parsetoken(rest, token);
    if (std::strcmp(token, "startpos") == 0) s = softreset(s, pos, sheet);
    else if (std::strcmp(token, "fen") == 0) s = softsetpos(s, pos, sheet);
    else return 0;
    s = parsetoken(s, token);
    int result = 1;
    // Without a "moves" word the position is taken as a new game and the game clock restarts.
    if (std::strcmp(token, "moves") != 0) {
        log_printf("\nBEGINNING OF GAME DETECTED\n\n");
        game_clock_reset();
    } else {
        while (*s) {
            s = parsetoken(s, token);
            if (!uci_move(token, pos, sheet)) {
                result = 0;
                break;
            }
        }
    }
    // Zeroed on every position line, including one whose moves failed part way.
    tr_srch_id = 0;
    log_printf("UCI position set\n");
    return result;
}

bool ucigo_getvalue(i64* value, const char* text) {
    char* end;
    // Base 10; strtoll takes leading blanks and a sign, and text after the digits is ignored:
    // "500ms" reads 500.
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    *value = v;
    return true;
}

ucigo_row* ucigo_scan(const char* token) {
    // Exact match in table order; a token given twice finds the same row, and the later value
    // wins.
    for (ucigo_row* r = Ucigo_list; r->token; ++r)
        if (std::strcmp(r->token, token) == 0) return r;
    return nullptr;
}

// The include list of "searchmoves": legal moves until the first word that
// is none, which is handed back in token.
const char* uciparse_searchmoves(const char* s, position_record* pos, char* token) {
    // Each searchmoves list replaces any earlier include and exclude lists, which are tied to this
    // position's key.
    INEX.n_include = INEX.n_exclude = 0;
    INEX.key = pos->key;
    while (*s) {
        s = parsetoken(s, token);
        const u32 m = findmove_fromstr(pos, token);
        // The first word that is no move ends the list; it stays in token for the caller.
        if (!m) return s;
        // One slot is kept for the 0 that closes the list; moves beyond INEX_MOVES - 1 are dropped
        // while the scan goes on.
        if (INEX.n_include < INEX_MOVES - 1) {
            INEX.include[INEX.n_include++] = m;
            INEX.include[INEX.n_include] = 0;
        }
    }
    // The line ended inside the list: an empty token tells uciparse_go to stop.
    token[0] = 0;
    return s;
}

// UCI gives milliseconds, the clock takes centiseconds: 2500 ms becomes 250, 9 ms becomes 0. An
// absent row gives 0.
i64 ms_to_cs(const ucigo_row& r) { return r.present ? r.value / 10 : 0; }

void ucigo_setparam(int side, search_param* limits, score_sheet* sheet) {
    limits->post = 1;
    // Side 1 is white here, so wtime and winc apply to side 1 and btime and binc to the other.
    const bool white = side == 1;
    const i64 inc = ms_to_cs(Ucigo_list[white ? GO_WINC : GO_BINC]);
    const i64 time = ms_to_cs(Ucigo_list[white ? GO_WTIME : GO_BTIME]);
    const i64 togo = Ucigo_list[GO_MOVESTOGO].present ? Ucigo_list[GO_MOVESTOGO].value : 0;
    // A clock at or below zero still plays at once rather than keeping the
    // limits of the last "go", which may have had none.
    const bool clock_given = Ucigo_list[white ? GO_WTIME : GO_BTIME].present;
    if (time > 0 || clock_given) {
        // A zero or negative clock is sent as 1 centisecond: wtime -200 gives time -20, and the
        // call gets 1.
        setparam_remmv_cs(limits, static_cast<i32>(togo), time > 0 ? time : 1, inc);
        report_stolen_time(sheet);
        correct_stolen_time();
    }
    // Infinite search also withholds the bestmove, so the engine answers only after "stop".
    if (Ucigo_list[GO_INFINITE].present) {
        uci_doblockbestmove();
        setparam_infinite(limits);
    }
    if (Ucigo_list[GO_DEPTH].present) setparam_sd(limits, static_cast<i32>(Ucigo_list[GO_DEPTH].value));
    if (Ucigo_list[GO_NODES].present) setparam_sn(limits, Ucigo_list[GO_NODES].value);
    if (Ucigo_list[GO_MOVETIME].present) setparam_st_cs(limits, ms_to_cs(Ucigo_list[GO_MOVETIME]));
    // The mate count is applied as the depth limit; set after "depth", it overrides a depth on the
    // same line.
    if (Ucigo_list[GO_MATE].present) setparam_sd(limits, static_cast<i32>(Ucigo_list[GO_MATE].value));
    // Pondering withholds the bestmove until "ponderhit" or "stop"; Ponder_flag is cleared on
    // every other go.
    if (Ucigo_list[GO_PONDER].present) {
        uci_doblockbestmove();
        log_printf("UCI Set to ponder\n");
        Ponder_flag = 1;
    } else {
        Ponder_flag = 0;
    }
    log_printf("UCI Parameters set\n");
}

void uciparse_go(int side, position_record* pos, const char* rest, search_param* limits,
                 score_sheet* sheet) {
    // Each go starts from a clean table: flags keep their -1 marker so they stay recognisable,
    // values return to 0.
    for (ucigo_row* r = Ucigo_list; r->token; ++r) {
        r->present = 0;
        if (r->value != -1) r->value = 0;
    }
    const char* s = rest;
    char token[TOKEN_SIZE];
    while (*s) {
        s = parsetoken(s, token);
        log_printf("token:|%s|\n", token);
        while (std::strcmp(token, "searchmoves") == 0) s = uciparse_searchmoves(s, pos, token);
        // An empty token means the line is used up, as after a searchmoves list at the end.
        if (!token[0]) break;
        ucigo_row* r = ucigo_scan(token);
        // Unknown words are logged and skipped; the next word is read as a token, not as their
        // value.
        if (!r) {
            log_printf("Error in ucigo_scan\n");
            continue;
        }
        log_printf("s v m:|%s|%lld|%d|\n", r->token, static_cast<long long>(r->value), r->present);
        if (r->value == -1) {
            r->present = 1;
            continue;
        }
        char number[TOKEN_SIZE];
        s = parsetoken(s, number);
        // On a word that is no number the row stays absent, and that word is still consumed as the
        // value.
        if (ucigo_getvalue(&r->value, number)) r->present = 1;
        else log_printf("Problems in ucigo_scan\n");
    }
    // The limits are set once after all tokens, so token order does not change which limits are
    // set.
    ucigo_setparam(side, limits, sheet);
    log_printf("UCI go --> command processed\n");
}

// Answers "uci": stops any search, leaves the engine without a side, switches the GUI mode, lists
// the options and marks the table allocation as pending.
int gouci_uci(command_args a) {
    stop_for_command();
    update_threat_bb(a.pos);
    *a.engine_side = 0;
    GUI_mode = MODE_UCI;
    xbsnd_printf("id name %s\nid author %s\n", Program_name, "the Dravona developers");
    option_informGUI();
    // The hash is not allocated here; gouci_isready does it on a later "isready" with the engine
    // idle.
    UCI_initialization_pending = 1;
    xbsnd_str("uciok\n");
    return 0;
}

int gouci_isready(command_args) {
    log_string("received isready\n");
    // The tables are never resized under a running search: the pending
    // allocation waits for the next "isready" with the engine idle.
    if (UCI_initialization_pending && engine_is_off()) {
        // Total_allocation_mem is the hash size the options set; the outcome is logged, and
        // readyok is sent either way.
        log_string(total_allocation(Total_allocation_mem) ? "Success " : "Problems ");
        log_string("allocating hash\n");
        // The tablebase cache is released before it is set up again at the requested size.
        dtbcache_gluedone();
        // The cache takes the size the "DravonaTbCache" option asks for.
        TB_cache_size = static_cast<u64>(TB_cache_size_MiB) << 20;
        const int cache = dtbcache_glueinit();
        // RAM_allocated_tbc holds the cache size only when the cache is on and its set-up
        // succeeded; otherwise 0.
        if (TB_cache_on) RAM_allocated_tbc = cache ? TB_cache_size.load() : 0;
        log_string(cache ? "Success " : "Problems ");
        log_string("allocating TB cache\n");
        dtb_begin(&RAM_allocated_tbc);
        // Cleared after this one allocation pass, so later isready lines just answer readyok.
        UCI_initialization_pending = 0;
    }
    xbsnd_str("readyok\n");
    return 0;
}

int gouci_position(command_args a) {
    // Each position line clears an earlier refusal.
    Position_refused = false;
    take_engine_off(a);
    // A failed parse reports the row's error text; the moves before the failure stay played.
    if (!uciparse_position(a.rest, a.pos, a.sheet)) command_error(a.error_text);
    // The second call refreshes the threat data for the new board and leaves the engine with no
    // side.
    take_engine_off(a);
    return 0;
}

int gouci_go(command_args a) {
    if (!engine_is_off()) stop_for_command();
    // Without the GUI's position the engine thread answers without a move,
    // when a position without one would be answered: "go infinite" and
    // "go ponder" wait for "stop" or "ponderhit".
    if (Position_refused) engine_refuse_search("info string no search: the last position line was refused\n");
    *a.side_to_move = sidetomove(a.pos);
    uciparse_go(*a.side_to_move, a.pos, a.rest, a.limits, a.sheet);
    *a.engine_side = *a.side_to_move;
    return 0;
}

int gouci_stop(command_args a) {
    log_game_clock();
    log_string("received STOP\n");
    uci_unblockbestmove();
    // The signal is raised only for the enough_thinking call, so it cannot carry over into a later
    // search.
    TC_pondermiss_signal = 1;
    enough_thinking();
    TC_pondermiss_signal = 0;
    Ponder_flag = 0;
    update_threat_bb(a.pos);
    *a.engine_side = 0;
    return 0;
}

int gouci_ponderhit(command_args) {
    log_string("received ponderhit\n");
    uci_unblockbestmove();
    ponder_hit_switch();
    return 0;
}

int gouci_newgame(command_args a) {
    log_string("received newgame\n");
    // The tables are cleared only when no search runs; the lag figures are cleared under the game
    // lock either way.
    if (engine_is_off()) clearbrain();
    game_lock();
    sheet_lags_clear(a.sheet);
    game_unlock();
    game_clock_reset();
    return 0;
}

int gouci_setoption(command_args a) {
    // Options are ignored while the engine runs.
    if (!engine_is_off()) return 0;
    char name[PARSE_SIZE] = "", value[PARSE_SIZE] = "";
    // For "setoption name Hash value 128" name becomes "Hash" and value "128" after trimming;
    // without "value" the rest of the line is the name.
    const char* n = std::strstr(a.rest, "name");
    if (!n) return 0;
    n += 4;
    const char* v = std::strstr(n, "value");
    std::size_t len = v ? static_cast<std::size_t>(v - n) : std::strlen(n);
    // A longer name is cut to PARSE_SIZE - 1, keeping room for the terminator.
    if (len > PARSE_SIZE - 1) len = PARSE_SIZE - 1;
    std::memcpy(name, n, len);
    name[len] = 0;
    if (v) std::snprintf(value, sizeof value, "%s", v + 5);
    trim(name);
    trim(value);
    log_printf("Received and Parsed: name=|%s|, value=|%s|\n", name, value);
    option_process(name, value);
    return 0;
}

int gouci_ignore(command_args) { return 0; }

}  // namespace

void uci_doblockbestmove() {
    // A repeated call does nothing, so the key lock is taken at most once per block.
    if (Bestmove_isblocked) return;
    Bestmove_isblocked = 1;
    block_bestmove_key_lock();
}

bool uci_bestmove_withheld() { return Bestmove_isblocked != 0; }

void uci_position_refused() { Position_refused = true; }

void uci_unblockbestmove() {
    // Unblocking when nothing is blocked does nothing, so stop, quit and ponderhit call it freely.
    if (!Bestmove_isblocked) return;
    Bestmove_isblocked = 0;
    block_bestmove_key_unlock();
}

// Each row's class says how it meets the engine thread (command_class).
// "isready" sizes the tables only with the engine idle, "ucinewgame" clears
// them only then; "ponderhit" only signals the running search.
const command_entry uci_list[] = {
    {"position", gouci_position, "Error in UCI position", nullptr, command_class::waits},
    {"go", gouci_go, "Error in UCI go", nullptr, command_class::waits},
    {"d", cmd_display, nullptr, DISPLAY_HELP, command_class::game},
    {"stop", gouci_stop, "Error in UCI stop", nullptr, command_class::waits},
    {"isready", gouci_isready, "Error in UCI isready", nullptr, command_class::refuses},
    {"quit", xbcmd_quit, "Error in UCI quit", nullptr, command_class::waits},
    {"ucinewgame", gouci_newgame, "Error in UCI newgame", nullptr, command_class::refuses},
    {"ponderhit", gouci_ponderhit, "Error in UCI ponderhit", nullptr, command_class::any_time},
    {"setoption", gouci_setoption, "Error in UCI setoption", nullptr, command_class::refuses},
    {"uci", gouci_uci, "Error", nullptr, command_class::waits},
    {nullptr, gouci_ignore, "unknown command", nullptr, command_class::any_time},
};

// Sends the uci answer at once, then runs the command loop with the given limits. gouci_uci writes
// to engine_side, so a local dummy is passed; it uses none of the null fields.
int uci_loop(position_record* pos, score_sheet* sheet, const search_param* limits) {
    command_args a{pos, sheet, nullptr, nullptr, nullptr, nullptr, "", nullptr};
    int dummy = 0;
    a.engine_side = &dummy;
    gouci_uci(a);
    return command_processor(pos, sheet, uci_list, limits);
}

// Runs the UCI loop with the default limits, without the opening answer.
int uci(position_record* pos, score_sheet* sheet) {
    return command_processor(pos, sheet, uci_list, &param_default);
}

}  // namespace dravona
