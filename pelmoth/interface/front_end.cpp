/*
 * Reads input lines, runs each '#'-separated command through a case-insensitive table, and treats
 * unknown words as moves on the game's root. Commands not marked live call make_idle first, so
 * handlers that change the game, options or tables never run beside a search. "go" turns its words
 * into search limits and an optional move list before starting the search. Start-up joins the
 * program's arguments into a first line that runs before standard input. Quitting or reaching the
 * end of input shuts down the threads and frees the transposition table.
 */
#include "interface/front_end.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "book/book.h"
#include "interface/console_text.h"
#include "interface/epd_engine.h"
#include "eval/evaluate.h"
#include "interface/game.h"
#include "board/history.h"
#include "interface/init.h"
#include "base/line_reader.h"
#include "interface/options.h"
#include "base/platform.h"
#include "interface/progress_printers.h"
#include "search/root_moves.h"
#include "interface/engine_control.h"
#include "search/search_signals.h"
#include "board/setup.h"
#include "interface/tablebase.h"
#include "interface/test_commands.h"
#include "base/tokenizer.h"
#include "search/tt.h"

namespace pelmoth {

namespace {

constexpr const char* VERSION = "1.0";
constexpr int FEN_WORD_SIZE = 250;

// Checked only between lines: the remaining '#' commands of the line that holds "quit" still run.
bool quit_requested = false;

// ---- UCI commands -------------------------------------------------------

void command_quit(Tokenizer&) {
    // "quit" is live and may arrive during a search, so the search is stopped here.
    stop_search();
    quit_requested = true;
}

void command_uci(Tokenizer&) {
    engine.uciMode = true;
    std::printf("id name Pelmoth %s 32-bit\n", VERSION);
    std::printf("id author the Pelmoth authors\n");
    print_uci_options();
    // Announced here rather than with the other options; command_setoption handles it without a
    // value.
    std::printf("option name Clear Hash type button\n");
    std::printf("uciok\n");
}

void command_stop(Tokenizer&) { stop_search(); }

void command_isready(Tokenizer&) {
    // Refreshing here lets tablebase options changed by setoption take effect before the GUI is
    // told the engine is ready.
    tb_refresh_if_changed();
    std::printf("readyok\n");
}

// Also used by "setboard" and at the end of "epdtest". Setting newGame makes the next "go" rebuild
// the history tables from the root's phase.
void new_game() {
    game_set_start();
    out_of_book = 0;
    tt_clear();
    for (int i = 0; i < threads_in_use; ++i) evaluator_clear_caches(evaluators[i]);
    engine.newGame = true;
    tb_refresh_if_changed();
}

void command_ucinewgame(Tokenizer&) { new_game(); }

// Plays the words as game moves; stops at the first that is no legal move.
void play_move_words(Tokenizer& t) {
    // Moves played before an illegal one stay on the board.
    while (!tokenizer_done(t)) {
        const char* word = next_token(t);
        if (!*word) continue;
        const Move m = game_legal_move(word);
        if (!m) {
            std::printf("illegal move %s\n", word);
            return;
        }
        game_play(m);
    }
}

// After a word other than "startpos" (normally "fen"), that word is dropped, and the words up to
// "moves" form the FEN. For example, "position fen <fields> moves e2e4" sets the FEN and then
// plays e2e4. A refused FEN plays no moves.
void command_position(Tokenizer& t) {
    if (tokenizer_done(t)) return;
    const char* word = next_token(t);
    if (std::strcmp(word, "startpos") == 0) {
        game_set_start();
        if (tokenizer_done(t)) return;
        // After "startpos", only a following "moves" plays anything; any other word ends the
        // command.
        word = next_token(t);
    } else {
        char fen[FEN_BUFFER_SIZE] = {};
        word = "";
        while (!tokenizer_done(t)) {
            word = next_token(t);
            if (std::strcmp(word, "moves") == 0) break;
            append_word(fen, sizeof fen, word, FEN_WORD_SIZE);
        }
        if (!game_set_fen(fen)) {
            std::printf("illegal FEN\n");
            return;
        }
    }
    if (std::strcmp(word, "moves") == 0) play_move_words(t);
}

void command_setoption_row(Tokenizer& t) { command_setoption(t); }

void command_ponderhit(Tokenizer&) {
    // Acts only while a ponder search runs, turning it into a normal search.
    if (!engine.idle && search_command == COMMAND_PONDER) start_search(COMMAND_PONDERHIT);
}

// ---- "go" ---------------------------------------------------------------

Move searchmoves[SEARCHMOVES_SIZE + 1];

// Reads legal moves into the searchmoves list; returns the first word that is
// none (to be read as a keyword), or null when the words ran out.
const char* read_searchmoves(Tokenizer& t, int& count) {
    // Duplicate moves are dropped, and moves past 255 are ignored. For "searchmoves e2e4 d2d4
    // depth 10", the word "depth" is returned so the caller reads it as the next keyword.
    while (!tokenizer_done(t)) {
        const char* word = next_token(t);
        const Move m = game_legal_move(word);
        if (!m) return word;
        bool listed = false;
        for (int i = 0; i < count; ++i) listed = listed || searchmoves[i] == m;
        if (!listed && count < SEARCHMOVES_SIZE) searchmoves[count++] = m;
    }
    return nullptr;
}

// A keyword with a number; false when no word follows.
bool read_limit(Tokenizer& t, const char* key, SearchLimits& L) {
    // The number word is consumed even for an unknown keyword, which is then ignored. False only
    // when the line has ended.
    if (tokenizer_done(t)) return false;
    const i32 v = word_number(next_token(t));
    auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
    if (is("wtime")) L.time[WHITE] = v;
    else if (is("btime")) L.time[BLACK] = v;
    else if (is("winc")) L.inc[WHITE] = v;
    else if (is("binc")) L.inc[BLACK] = v;
    else if (is("movestogo")) L.movestogo = v;
    else if (is("movetime")) L.movetime = v < 1 ? 1 : v, L.fixed = 1;  // below 1 ms counts as 1 ms
    else if (is("depth")) L.depth = v, L.fixed = 1;
    else if (is("nodes")) L.nodes = v, L.fixed = 1;
    return true;
}

void command_go(Tokenizer& t) {
    SearchLimits L{};
    tb_refresh_if_changed();
    int listed = 0;
    bool ponder = false;
    // A bare "go" searches for a fixed 10 seconds.
    if (tokenizer_done(t)) {
        L.movetime = 10000;
        L.fixed = 1;
    }
    const char* key = tokenizer_done(t) ? nullptr : next_token(t);
    while (key) {
        if (std::strcmp(key, "searchmoves") == 0) {
            key = read_searchmoves(t, listed);
            continue;
        }
        if (std::strcmp(key, "infinite") == 0) {
            // "infinite" is a fixed search to depth 64, with the infinite flag set.
            L.depth = 64;
            L.fixed = 1;
            L.infinite = 1;
        } else if (std::strcmp(key, "ponder") == 0) {
            ponder = true;
        } else if (!read_limit(t, key, L)) {
            break;
        }
        key = tokenizer_done(t) ? nullptr : next_token(t);
    }
    search_limits = L;
    // searchmoves is one longer than its limit, so the 0 end marker fits even after 255 moves.
    // Without listed moves, the root move list is not rebuilt.
    if (listed > 0) {
        searchmoves[listed] = 0;
        build_root_moves(root_move_list, game.root, searchmoves);
    }
    engine.searchMoves = listed > 0;
    root_context.progress = engine.uciMode ? print_info_uci : print_progress_console;
    // The history is reset only once per new game, from the phase of the root the first search
    // starts on.
    if (engine.newGame) {
        init_history(history, game.root.state->phase);
        engine.newGame = false;
    }
    start_search(ponder ? COMMAND_PONDER : COMMAND_SEARCH);
}

// ---- console and test commands ------------------------------------------

CommandWords rest_of(Tokenizer& t) {
    // Collects the non-empty words left on the command as strings for the test handlers.
    CommandWords words;
    while (!tokenizer_done(t)) {
        const char* w = next_token(t);
        if (*w) words.emplace_back(w);
    }
    return words;
}

void command_wait(Tokenizer& t) {
    const i32 n = tokenizer_done(t) ? 0 : word_number(next_token(t));
    // A missing number or one below 1 is passed as -1.
    wait_search_done(n < 1 ? -1 : n);
}

void command_perft_row(Tokenizer& t) { command_perft(game.root, rest_of(t)); }
void command_divide_row(Tokenizer& t) { command_divide(game.root, rest_of(t)); }
void command_psq_row(Tokenizer& t) { command_psq(game.root, rest_of(t)); }
void command_see_row(Tokenizer& t) { command_see(game.root, rest_of(t)); }
void command_probe_row(Tokenizer& t) { command_probe(game.root, rest_of(t)); }
void command_book_row(Tokenizer& t) { command_book(game.root, rest_of(t)); }
void command_makebook_row(Tokenizer& t) { command_makebook(game.root, rest_of(t)); }
void command_mergebook_row(Tokenizer& t) { command_mergebook(game.root, rest_of(t)); }

// The colour flip rebuilds the root position from its current state: the game
// record starts again there.
void command_flip_row(Tokenizer& t) {
    command_flip(game.root, rest_of(t));
    game.ply = 0;
}

void command_eval(Tokenizer&) { print_eval_report(evaluators[0], game.root); }

void command_epdperft_row(Tokenizer& t) {
    command_epdperft(game.root, rest_of(t));
    // The perft runner leaves the root at the start position, so the game record is emptied to
    // match.
    game.ply = 0;
}

void command_setboard(Tokenizer& t) {
    // The engine is reset first, so a refused FEN leaves the start position. At most five words
    // are read; the rest of the command is ignored.
    new_game();
    char fen[FEN_BUFFER_SIZE] = {};
    for (int i = 0; i < 5 && !tokenizer_done(t); ++i) append_word(fen, sizeof fen, next_token(t), FEN_WORD_SIZE);
    if (!game_set_fen(fen)) std::printf("illegal FEN\n");
}

// Passes this file's new_game so the EPD runner can reset the engine after the file.
void command_epdtest_row(Tokenizer& t) { command_epdtest(t, new_game); }

// ---- the table ----------------------------------------------------------

using Handler = void (*)(Tokenizer&);

struct CommandEntry {
    const char* name;
    Handler handler;
    bool live;  // runs beside a search; every other command stops the search first
};

// The empty entry with a null handler ends the table. "?" stops a search, as "stop" does.
const CommandEntry command_table[] = {
    {"quit", command_quit, true},
    {"uci", command_uci, true},
    {"go", command_go, false},
    {"stop", command_stop, true},
    {"isready", command_isready, true},
    {"ucinewgame", command_ucinewgame, false},
    {"position", command_position, false},
    {"setoption", command_setoption_row, false},
    {"ponderhit", command_ponderhit, true},
    {"wait", command_wait, true},
    {"perft", command_perft_row, false},
    {"divide", command_divide_row, false},
    {"eval", command_eval, false},
    {"psq", command_psq_row, false},
    {"see", command_see_row, false},
    {"flip", command_flip_row, false},
    {"epdtest", command_epdtest_row, false},
    {"epdperft", command_epdperft_row, false},
    {"setboard", command_setboard, false},
    {"probe", command_probe_row, false},
    {"book", command_book_row, false},
    {"makebook", command_makebook_row, false},
    {"mergebook", command_mergebook_row, false},
    {"?", command_stop, true},
    {"", nullptr, false},
};

const CommandEntry* find_command(const char* word) {
    // The loop stops at the null handler, so the end marker's empty name is never matched.
    for (const CommandEntry* e = command_table; e->handler; ++e)
        if (strcasecmp(word, e->name) == 0) return e;
    return nullptr;
}

void run_command(char* text) {
    Tokenizer words;
    tokenizer_init(words, text, ' ');
    const char* word = next_token(words);
    const CommandEntry* entry = find_command(word);
    if (entry) {
        if (!entry->live) make_idle();
        entry->handler(words);
        return;
    }
    // An unknown word idles the engine and is then tried as a move on the root; anything else
    // prints an error.
    make_idle();
    const Move m = game_legal_move(word);
    if (m) game_play(m);
    else std::printf("invalid move or command: %s\n", word);
}

// ---- start-up -----------------------------------------------------------

void print_startup_lines() {
    // The eval cache is reported in KB and the pawn hash in MB (>> 20).
    std::printf("Eval cache: %9d entries of %2d bytes = %4d KB total\n", EVAL_CACHE_SIZE,
                static_cast<int>(sizeof(EvalCacheEntry)), static_cast<int>(EVAL_CACHE_SIZE * sizeof(EvalCacheEntry) / 1024));
    std::printf("Pawn hash : %9d entries of %2d bytes = %4d MB total\n", PAWN_TABLE_SIZE,
                static_cast<int>(sizeof(PawnEntry)), static_cast<int>(PAWN_TABLE_SIZE * sizeof(PawnEntry) >> 20));
    std::printf("\n%d cpu(s) detected\n\n", static_cast<int>(threads_in_use));
}

void uci_loop(char* first_line) {
    // 64 matches the Hash default that "uci" announces. History is initialised with 128, as in
    // init_engine_tables.
    tt_init(64);
    start_engine();
    root_context.progress = print_progress_console;
    init_history(history, 128);
    print_startup_lines();
    // OwnBook is on, as "uci" announces it, also when there is no book.pmo:
    // a GUI sends only the options its user changed, so a book named later
    // with "Book File" has to play without a word about OwnBook.
    set_book_file("book.pmo");
    own_book = true;
    std::printf("\n");
    // The command-line arguments run first, as if they were the first line typed.
    if (*first_line) dispatch_line(first_line);
    char line[INPUT_LINE_SIZE];
    while (!quit_requested && read_bounded_line(stdin, line, sizeof line)) dispatch_line(line);
    shutdown_threads();
    tt_free();
}

}  // namespace

void dispatch_line(char* line) {
    // An empty line prints the board in console mode and does nothing in UCI mode.
    if (!*line) {
        if (!engine.uciMode) {
            make_idle();
            print_board(game.root);
            std::printf("\n");
        }
        return;
    }
    Tokenizer commands;
    // For example, "position startpos#go depth 5" runs two commands in order.
    tokenizer_init(commands, line, '#');
    while (!tokenizer_done(commands)) run_command(next_token(commands));
}

int run_pelmoth(int argc, char** argv) {
    // Standard output is unbuffered, so every line reaches a GUI as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("Pelmoth Chess v%s 32-bit\n", VERSION);
    std::printf("by the Pelmoth authors\n\n");
    init_engine_tables();
    tb_set_defaults();
    std::srand(wall_clock_ms());
    std::fflush(stdout);
    static char first_line[INPUT_LINE_SIZE];
    first_line[0] = 0;
    // The arguments are joined with spaces: "pelmoth epdtest wac 1000" runs "epdtest wac 1000"
    // before reading input.
    for (int i = 1; i < argc; ++i) append_word(first_line, sizeof first_line, argv[i], INPUT_LINE_SIZE);
    uci_loop(first_line);
    tb_shutdown();
    return 0;
}

}  // namespace pelmoth
