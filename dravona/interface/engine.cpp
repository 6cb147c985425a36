// The engine thread: it decides the move of the side to move (a book move or
// a search of a private copy of the game), plays it on the game, sends it,
// and in xboard mode may ponder on the expected reply. The main thread starts
// it, stops it and joins it.
#include "interface/engine.h"

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/zobrist.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "interface/book.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/move_text.h"
#include "board/position_text.h"
#include "base/settings.h"
#include "interface/startup.h"
#include "search/iterate.h"

namespace dravona {

namespace {

// Held by the engine thread while it writes the game (its move, a take-back,
// the result) and copies it for pondering; commands that only look at the
// game take it too.
std::mutex Game_key;

struct thread_params {
    position_record* pos;
    score_sheet* sheet;
    search_param* limits;
    int* engine_side;   // the command loop's, written only on the main thread
};

std::atomic<i32> Engine_is_ON{0};
mythread_t Engine_ID;
thread_params p_thrd_prmtrs{};

// Stop flags; written under Stop_ponder_key, read by the engine thread.
std::atomic<i32> Force_flag{0};
std::atomic<i32> Skip_think{0};
std::atomic<i32> Skip_ponder{0};

// Set by a decision that ends with the engine still to move in the game: no
// legal move (its answer says so) or a resignation. Were the engine left on
// its side, the loop would start the same decision, and send the same
// answer, after every later command.
std::atomic<bool> Left_game{false};

// Set by the UCI "go" when the game is not the GUI's (its position line was
// refused): the next decision searches nothing and answers as in a position
// without a legal move, with this line before "bestmove 0000".
std::atomic<const char*> No_search_note{nullptr};
// Set once the move that a ponder search follows has been sent: the state
// turns to pondering before the move goes out (the opponent's reply may come
// the moment it is read), so wait mode waits for this too.
std::atomic<bool> Ponder_move_sent{false};

mythread_mutex_t Stop_ponder_key;
int Stop_ponder_key_counter = 0;
mythread_mutex_t Block_bestmove_key;
int Block_bestmove_key_counter = 0;
mysem_t Think_exit_sem;
int Think_exit_sem_ready = 0;

// The engine thread's working copies of the game.
score_sheet pondering_gr;
variation pv;

const char* const TEXT_DEAD_DRAW = "1/2-1/2 {Insufficient material}\n";
const char* const TEXT_DRAW50 = "1/2-1/2 {Draw by 50 moves rule claimed by Dravona}\n";
const char* const TEXT_STALEMATE = "1/2-1/2 {Dravona says Stalemate}\n";
const char* const TEXT_BLACK_MATES = "0-1 {Dravona says Black mates}\n";
const char* const TEXT_WHITE_MATES = "1-0 {Dravona says White mates}\n";
const char* const TEXT_DRAW_REP = "1/2-1/2 {Draw by repetition claimed by Dravona}\n";
const char* const TEXT_RESIGN_BLACK = "1-0 {Dravona resigns as Black}\n";
const char* const TEXT_RESIGN_WHITE = "0-1 {Dravona resigns as White}\n";

[[noreturn]] void fatal(const char* text) {
    std::fprintf(stderr, " %s ", text);
    std::exit(1);
}

void think_exit_sem_wait() { mysem_wait(&Think_exit_sem); }
void think_exit_sem_post() { mysem_post(&Think_exit_sem); }

void log_move(const char* format, u32 move) {
    char text[MOVE_TEXT_SIZE];
    log_printf(format, move_strcoor(text, move));
}

void log_start_think(position_record* pos, i32 mode, u32 n) {
    if (!LOG_ON || !log_initialized) return;
    log_printf("\n-------------- %s ----------------\n", mode == 0 ? "ITERATION" : mode == 1 ? "PONDERING" : "");
    log_printf("\nSignature[1]: %" PRIx32 "\n", hk_upper32(pos->key));
    char fen[FEN_TEXT_SIZE];
    log_printf("%s\n", position_export_FEN(pos, fen));
    position_fdisplay(stdlog, pos);
    log_printf("legal moves available = %u\n", n);
}

// The engine thread waits for the exit permission once per decision.
void wait_exit_permission(const char* who, score_sheet* sheet, search_param* limits) {
    log_game_clock();
    log_printf("%s --> wait for exit allowed\n", who);
    think_exit_sem_wait();
    log_printf("%s --> exit allowed!\n", who);
    adjust_internal_clock(sheet, limits);
    log_printf("%s --> exit\n", who);
}

void xboard_postbook(const char* list) {
    const int mode = GUI_mode;
    if (mode == MODE_XBOARD) xbsnd_printf("%2d %5d %7d %9d %s%s%s\n", 0, 0, 0, 0, "(", list, ")\n");
    else if (mode == MODE_UCI) xbsnd_printf("info string book move: %s\n", list);
}

void kibitz_book(int number, u32 move, const char* list) {
    char text[MOVE_TEXT_SIZE];
    xbsnd_printf("tellics kibitz Book #%d move = %s chosen from %s%s%s\n", number, move_convert(text, move), "(",
                 list, ")\n");
}

// The book step: the main book, else the second one.
u32 special_chooser(position_record* pos, score_sheet* sheet) {
    if (Analysis_mode || !BOOK_ON || sheet_outofbook(sheet, 20)) return 0;
    static char list[1024];
    book_handle* books[2] = {BOOK_LOADED ? Book : nullptr, BOOK_LOADED2 ? Book2 : nullptr};
    for (int k = 0; k < 2; ++k) {
        if (!books[k]) continue;
        const u32 m = bookdochoose(books[k], pos, list, sizeof list);
        if (!m) continue;
        xboard_postbook(list);
        if (KIBITZ_ON && GUI_mode != MODE_CONSOLE) kibitz_book(k + 1, m, list);
        return m;
    }
    return 0;
}

int playmove_verify(position_record* pos, score_sheet* sheet, u32 move, id_result result, u32 book, int* rep) {
    *rep = 0;
    if (!move) return 0;
    if (!makemove_verify(pos, move)) {
        build_allinfo(pos);
        return 0;
    }
    *rep = sheet_findrep(sheet, pos->key);
    if (*rep) log_printf("\nThird Rep Found: %" PRIx32 "\n", hk_upper32(pos->key));
    unmakemove(pos, move);
    return playthemove(pos, sheet, move, result, book) ? 1 : 0;
}

int position_is_draw50(const position_record* pos) { return current_undo(*pos).rev_count >= 100; }

void send_claim(const char* move_text, const char* claim) {
    if (move_text) {
        xbsnd_str("offer draw\n");
        xbsnd_move(move_text);
    }
    xbsnd_str(claim);
    log_string(claim);
}

void xb_claimdraw_50(const char* move_text) { send_claim(move_text, TEXT_DRAW50); }

int should_resign(position_record* pos, score_sheet* sheet) {
    i32 s[5];
    u32 f[5];
    const i32 back[5] = {9, 7, 5, 3, 1};
    for (int i = 0; i < 5; ++i) {
        s[i] = sheet_getprevscore(sheet, back[i]);
        f[i] = sheet_getprevfail(sheet, back[i]);
    }
    const u32 engine = side_to_move(*pos) ^ 1;
    const i32 material = material_raw(pos, engine);
    log_printf("\nevaluation, last moves:\n%d\n%d\n%d\n%d\n%d\n", s[0], s[1], s[2], s[3], s[4]);
    log_printf("material %d\n\n", material);
    if (sheet_pliesplayed(sheet) < 22) return 0;
    if (!(s[2] < -1500 && s[1] <= s[0] && s[2] <= s[1] && s[3] <= s[2] && s[4] <= s[3] && s[4] < s[2])) return 0;
    for (int i = 1; i < 5; ++i)
        if (f[i] == 2) return 0;
    if (!(s[4] < material - 100 && material < -1500)) return 0;
    const side_pieces& opp = pos->pieces[engine ^ 1];
    return opp.count[QUEEN] > 0 || opp.count[PAWN] > 0;
}

const char* resign_msg(position_record* pos, score_sheet* sheet) {
    if (position_isincheck(pos)) return nullptr;
    if (!should_resign(pos, sheet)) return nullptr;
    return pos->white_to_move ? TEXT_RESIGN_BLACK : TEXT_RESIGN_WHITE;
}

// After the engine's move: draw claims, game ends and resignation; 1 when
// the game ended.
int xboard_made_a_decision(position_record* pos, score_sheet* sheet, int rep, const char* move_text) {
    if (rep) {
        log_string("claiming in decide_and_move()\n");
        xb_claimdraw_3rep(move_text);
        return 1;
    }
    if (position_is_draw50(pos)) {
        log_string("claiming in decide_and_move()\n");
        xb_claimdraw_50(move_text);
        return 1;
    }
    if (const char* text = announce_msg(pos)) {
        xbsnd_move(move_text);
        execute_announcement(sheet, text);
        return 1;
    }
    if (RESIGN_ON && !Analysis_mode) {
        if (const char* text = resign_msg(pos, sheet)) {
            takebackthemove(pos, sheet);
            execute_announcement(sheet, text);
            Left_game = true;
            return 1;
        }
    }
    return 0;
}

// Waits while the command loop withholds the bestmove, then sends it, after
// the note when there is one.
void send_uci_bestmove(u32 best, u32 reply, const char* note = nullptr) {
    block_bestmove_key_lock();
    block_bestmove_key_unlock();
    log_string("UCI - output bestmove\n");
    if (note) xbsnd_str(note);
    char a[MOVE_TEXT_SIZE], b[MOVE_TEXT_SIZE];
    uci_bestmove(best ? move_strcoor(a, best) : nullptr, best && reply ? move_strcoor(b, reply) : nullptr);
}

// The command loop goes on only once the engine thread has read the game
// (book probe, working copies): a command that changes the game while the
// engine thinks would otherwise race the copying.
// (A mutex and condition: with this compiler's std::binary_semaphore a
// waiter was seen to sleep through the release.)
std::mutex game_read_lock;
std::condition_variable game_read_cv;
bool game_read = false;

void signal_game_read() {
    {
        std::lock_guard<std::mutex> hold(game_read_lock);
        game_read = true;
    }
    game_read_cv.notify_one();
}

void wait_game_read() {
    std::unique_lock<std::mutex> hold(game_read_lock);
    game_read_cv.wait(hold, [] { return game_read; });
    game_read = false;
}

// Copies the game into the working copies; then the command loop goes on.
void read_game(position_record* pos, score_sheet* sheet) {
    pv.n = 0;
    position_mirror(pos, &pondering_pos[0]);
    sheet_mirror(sheet, &pondering_gr);
    signal_game_read();
}

// Searches the working copies; returns the number of legal moves.
u32 run_think(position_record* pos, score_sheet* sheet, search_param* limits, id_result* result, i32 mode,
              i32 negate) {
    read_game(pos, sheet);
    return static_cast<u32>(think(&pondering_pos[0], &pondering_gr, limits, &pv, result, mode, negate));
}

// A decision that may not search: no move, as in a position without one,
// and the same wait for the exit permission, which a ponder search gets only
// at "ponderhit" or "stop".
u32 skip_think(position_record* pos, score_sheet* sheet, search_param* limits) {
    read_game(pos, sheet);
    wait_exit_permission("think()", &pondering_gr, limits);
    return 0;
}

// Clears the alarm and decides whether to ponder after the move, under the
// same key the stop operations hold while they raise their flags and look
// for a ponder search to release: either a stop comes first and no ponder
// search starts, or the stop finds it and gives it its exit permission.
// A stop that missed it would join a thread waiting for a permission that
// only a later command could give.
bool begin_pondering(const search_param* limits) {
    stop_ponder_key_lock();
    TIMER_RANG = 0;
    const bool ponder = Ponder && !Skip_ponder && limits->mode == TC_MODE_LEVEL;
    if (ponder) Ponder_flag = 1;
    stop_ponder_key_unlock();
    return ponder;
}

void decide_and_move(position_record* pos, score_sheet* sheet, search_param* limits) {
    log_string("Decision Phase");
    log_printf(" --> Ponder_flag=%d\n", Ponder_flag.load());
    Ponder_move = 0;
    internal_clock_kickoff();
    id_result result{0, -1, 0};
    u32 best = 0, reply = 0, book = 0, n = 1;
    const char* const no_search = No_search_note.exchange(nullptr);
    const u32 book_move = no_search ? 0 : special_chooser(pos, sheet);
    bool searched = false;
    if (book_move) {
        best = book_move;
        book = 1;
        signal_game_read();
        wait_exit_permission("special", sheet, limits);
    } else if (no_search) {
        n = skip_think(pos, sheet, limits);
        searched = true;
    } else {
        reset_alarms();
        if (Skip_think) TIMER_RANG = 1;
        n = run_think(pos, sheet, limits, &result, 0, 0);
        searched = true;
    }
    log_string("thought... --> completed\n");
    for (;;) {
        if (searched) {
            best = variation_popfirst(&pv);
            reply = variation_popfirst(&pv);
            if (!is_regular_move(reply)) reply = 0;
            Ponder_move = reply;
            pv.n = 0;
            if (n == 0) {
                if (GUI_mode == MODE_UCI) send_uci_bestmove(best, reply, no_search);
                else execute_announcement(&pondering_gr, announce_msg(&pondering_pos[0]));
            }
        }
        if (!best) {
            log_string("think() --> returned NOMOVE\n");
            Left_game = true;
            return;
        }
        ENGINE_STATE = ENGINE_MOVING;
        if (Analysis_mode || Force_flag) return;
        // The game is written, and its SAN text made (moves made and taken
        // back on it), only under the game lock: commands read it meanwhile.
        std::unique_lock<std::mutex> game(Game_key);
        char move_text[MOVE_TEXT_SIZE];
        if (Accepted_SAN) move2SAN(pos, move_text, best);
        else move_strcoor(move_text, best);
        log_string("play chosen move internally\n");
        int rep = 0;
        if (!playmove_verify(pos, sheet, best, result, book, &rep)) fatal("fatal error in move chosen by the engine\n");
        if (GUI_mode == MODE_UCI) {
            game.unlock();   // the bestmove may wait for the command loop
            send_uci_bestmove(best, reply);
            return;
        }
        if (xboard_made_a_decision(pos, sheet, rep, move_text)) return;
        if (!begin_pondering(limits)) {
            game.unlock();
            log_string("XBOARD - output move\n");
            xbsnd_move(move_text);
            return;
        }
        // Ponder on the expected reply; a hit makes this search the next move.
        pv.n = 0;
        position_mirror(pos, &pondering_pos[0]);
        sheet_mirror(sheet, &pondering_gr);
        game.unlock();
        // Only now may the opponent's move reach the game: the copy is done.
        Ponder_move_sent = false;
        ENGINE_STATE = ENGINE_PONDERING;
        const u32 expected = reply;
        if (expected) {
            int r;
            playmove_verify(&pondering_pos[0], &pondering_gr, expected, result, 0, &r);
            log_move("Ponder move: %s\n", expected);
        }
        log_string("XBOARD - output move\n");
        xbsnd_move(move_text);
        Ponder_move_sent = true;
        n = static_cast<u32>(think(&pondering_pos[0], &pondering_gr, limits, &pv, &result, 1, expected ? 0 : 1));
        const bool hit = Ponder_flag == 0;
        Ponder_flag = 0;
        if (!hit) return;
        searched = true;
        book = 0;
    }
}

void* engine_thread_func(void* arg) {
    const thread_params* p = static_cast<const thread_params*>(arg);
    // The search keeps the limits it was started with: "st", "level" and the
    // like may change the command loop's block once the game has been read.
    search_param limits = *p->limits;
    decide_and_move(p->pos, p->sheet, &limits);
    ENGINE_STATE = ENGINE_IDLE;
    return nullptr;
}

void engine_thread_begin(mythread_routine entry, void* params) {
    log_string("thread --> about to be created...\n");
    int error = 0;
    if (!mythread_create(&Engine_ID, entry, params, &error)) {
        log_string("pthread creation: ");
        log_string(mythread_create_error(error));
        log_string("\n");
        Engine_is_ON = 0;
        return;
    }
    Engine_is_ON = 1;
}

// Joins the thread; a decision that left the engine to move in the game
// takes it off the game here, before the command that joins may give it a
// side again.
void engine_thread_wait() {
    const int r = mythread_join(Engine_ID);
    Engine_is_ON = 0;
    log_printf("engine thread --> join success = %d\n", r);
    if (Left_game.exchange(false) && p_thrd_prmtrs.engine_side) *p_thrd_prmtrs.engine_side = 0;
}

// What wait mode needs to know of the running decision, kept when its thread
// starts: whether a command must end it (analysis, an infinite search), and
// how the command loop tells that its input has ended.
std::atomic<bool> Decision_ends_by_itself{false};
std::atomic<bool (*)()> Decision_input_ended{nullptr};

// Wait mode: the command loop waits until the move has been decided and
// sent. A search that only a command can end (analysis, an infinite or UCI
// ponder search) is not waited for, nor is the ponder search that follows
// the move: the loop goes on reading while it runs. Nor is the move waited
// for once the input has ended: nobody is left to read it.
void wait_move_out(bool (*input_ended)()) {
    for (;;) {
        const i32 state = ENGINE_STATE.load();
        if (state == ENGINE_IDLE) break;
        if (state == ENGINE_PONDERING && Ponder_move_sent.load()) return;
        if (input_ended && input_ended()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine_thread_wait();
}

// The three ways of stopping an engine thread differ only in their log texts
// and in whether the decision is dropped.
struct stop_texts {
    const char* idle;
    const char* start;
    const char* wait;
    const char* done;
};

void stop_thread(const stop_texts& t, bool drop) {
    if (engine_is_off()) {
        log_string(t.idle);
        return;
    }
    log_string(t.start);
    // Every stop forbids a ponder search after the move: the thread joined
    // here must end without a later command.
    stop_ponder_key_lock();
    if (Ponder_flag) think_exit_sem_post();
    TIMER_RANG = 1;
    Skip_think = 1;
    Force_flag = drop ? 1 : 0;
    Skip_ponder = 1;
    stop_ponder_key_unlock();
    log_string(t.wait);
    engine_thread_wait();
    log_string(t.done);
    stop_ponder_key_lock();
    Force_flag = 0;
    Skip_ponder = 0;
    Skip_think = 0;
    TIMER_RANG = 0;
    stop_ponder_key_unlock();
}

}  // namespace

i32 think(position_record* pos, score_sheet* sheet, search_param* limits, variation* line, id_result* result,
          i32 mode, i32 negate_score) {
    u32 only = 0;
    const u32 n = legal_avail(pos, &only);
    log_start_think(pos, mode, n);
    line->n = 0;
    *result = {0, -1, 0};
    if (n == 1 && mode == 0 && !Analysis_mode && !limits->infinite) {
        variation_append(line, only);
    } else if (n > 0) {
        log_string("iterative_deepening() --> start\n");
        search_effort effort{};
        *result = iterative_deepening(pos, sheet, line, &effort, negate_score, *limits);
        log_string("iterative_deepening() --> done\n");
        if (variation_nomoves(line)) {
            std::fprintf(stderr, "fatal error: iterative deepening returns no move\n");
            std::exit(1);
        }
    }
    log_string("\n---------------------------------------------\n\n");
    wait_exit_permission("think()", sheet, limits);
    return static_cast<i32>(n);
}

mythread_t engine_thrd(position_record* pos, score_sheet* sheet, search_param* limits, int* engine_side,
                       bool (*input_ended)()) {
    p_thrd_prmtrs = {pos, sheet, limits, engine_side};
    Left_game = false;
    log_string("engine thread --> about to launched...\n");
    Skip_ponder = 0;
    ENGINE_STATE = ENGINE_THINKING;
    // Read before the thread starts: the thread sets the flag itself for the
    // ponder search that follows its move, and that one is not waited for.
    const bool ponder_search = Ponder_flag != 0;
    if (!ponder_search) think_exit_sem_post();
    engine_thread_begin(engine_thread_func, &p_thrd_prmtrs);
    if (Engine_is_ON) wait_game_read();
    Decision_ends_by_itself = !Analysis_mode && !limits->infinite;
    Decision_input_ended = input_ended;
    if (WAIT_MODE && Engine_is_ON && Decision_ends_by_itself && !ponder_search) wait_move_out(input_ended);
    return Engine_ID;
}

void settle_engine(bool bestmove_withheld) {
    if (engine_is_off()) return;
    // In UCI mode and in analysis the decision ends with its move: the thread
    // is joined at once, which costs a GUI on a short clock nothing. In xboard
    // mode a ponder search may follow the move, so the move is waited for.
    const bool ends_with_move = GUI_mode == MODE_UCI || Analysis_mode;
    for (int pass = 0; !bestmove_withheld && ENGINE_STATE.load() == ENGINE_MOVING && !ends_with_move; ++pass) {
        if (pass < 10) log_string("waiting for engine to stop moving...\n");
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const i32 state = ENGINE_STATE.load();
    if (state == ENGINE_IDLE || (state == ENGINE_MOVING && !bestmove_withheld)) engine_thread_wait();
}

void engine_refuse_search(const char* note) { No_search_note = note; }

void game_lock() { Game_key.lock(); }
void game_unlock() { Game_key.unlock(); }

int engine_is_off() { return Engine_is_ON == 0; }
int is_pondering() { return ENGINE_STATE.load() == ENGINE_PONDERING; }

void stop_engine() {
    stop_thread({">> Attempt to stop engine = Already IDLE\n", ">> Going to stop the engine...\n",
                 ">> Going to wait for the engine to stop...\n", ">> Engine has stopped\n"},
                true);
}

void enough_thinking() {
    stop_thread({">> Attempt to stop engine (enough) = Already IDLE\n", ">> Going to stop the engine (enough)...\n",
                 ">> Going to wait for the engine to stop...\n", ">> Engine has stopped\n"},
                false);
}

void stop_pondering() {
    stop_thread({"Engine: not pondering or thinking\n", ">> Going to stop pondering\n",
                 ">> Going to wait for the engine to stop pondering\n", ">> Pondering stopped\n"},
                true);
}

int ponder_hit_switch() {
    // Without a ponder search there is nothing to switch, and a surplus exit
    // permission would let a later ponder search end without its hit.
    if (!Ponder_flag) return 0;
    log_printf("\n>> Ponder switch --> %f\n", game_clock());
    TC_hitstart = chessclock();
    // The search goes on as the engine's thinking on its own move: commands
    // that may run while it ponders must now wait or refuse. Set before the
    // search may go on, so that it cannot overwrite the state of its move.
    i32 pondering = ENGINE_PONDERING;
    ENGINE_STATE.compare_exchange_strong(pondering, ENGINE_THINKING);
    Ponder_flag = 0;
    TC_pondermiss_signal = 0;
    think_exit_sem_post();
    // The ponder search is now the decision on the engine's move, begun
    // without a new thread: wait mode waits for its move as for any other.
    if (WAIT_MODE && Decision_ends_by_itself) wait_move_out(Decision_input_ended.load());
    return 1;
}

void ponder_miss_switch() {
    log_printf("\n>> Ponder miss detected --> %f\n", game_clock());
    TC_pondermiss_signal = 1;
    stop_pondering();
    TC_pondermiss_signal = 0;
}

void reset_alarms() {
    stop_ponder_key_lock();
    TIMER_RANG = 0;
    stop_ponder_key_unlock();
}

void stop_ponder_key_init() {
    if (Stop_ponder_key_counter++ == 0) mythread_mutex_init(&Stop_ponder_key);
}

void block_bestmove_key_init() {
    if (Block_bestmove_key_counter++ == 0) mythread_mutex_init(&Block_bestmove_key);
}

void think_exit_sem_init() {
    if (Think_exit_sem_ready) return;
    mysem_init(&Think_exit_sem);
    Think_exit_sem_ready = 1;
}

void stop_ponder_key_lock() { mythread_mutex_lock(&Stop_ponder_key); }
void stop_ponder_key_unlock() { mythread_mutex_unlock(&Stop_ponder_key); }
void block_bestmove_key_lock() { mythread_mutex_lock(&Block_bestmove_key); }
void block_bestmove_key_unlock() { mythread_mutex_unlock(&Block_bestmove_key); }

const char* announce_msg(position_record* pos) {
    u32 only;
    if (legal_avail(pos, &only)) {
        if (is_dead_draw(pos)) return TEXT_DEAD_DRAW;
        if (position_is_draw50(pos)) return TEXT_DRAW50;
        return nullptr;
    }
    if (!position_isincheck(pos)) return TEXT_STALEMATE;
    return pos->white_to_move ? TEXT_BLACK_MATES : TEXT_WHITE_MATES;
}

void execute_announcement(score_sheet* sheet, const char* text) {
    if (!text) return;
    xbsnd_str(text);
    sheet_set_result_str(sheet, text);
}

void xb_claimdraw_3rep(const char* move_text) { send_claim(move_text, TEXT_DRAW_REP); }

}  // namespace dravona
