#include "uci.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <poll.h>
#include <strings.h>
#include <vector>
#include <unistd.h>

#include "book.h"
#include "eval.h"
#include "game.h"
#include "notation.h"
#include "output.h"
#include "text.h"
#include "think.h"
#include "tt.h"

namespace tavrel {

namespace {

constexpr int MAX_LINE = 29999;
constexpr int MAX_WORDS = MAX_LINE / 2 + 1;
constexpr size_t MAX_OPTION_TEXT = 831;
constexpr size_t MAX_DEFERRED = 256;
constexpr double LONG_BUDGET = 31622400.0;   // 366 days

int start_position_pending = 1;
int ready_seen = 0;

constexpr u32 djb2(const char* s) {
    u32 h = 5381;
    for (; *s; ++s) h = h * 33 + static_cast<unsigned char>(*s);
    return h;
}

// ---- reading lines from the non-blocking input ----

char input_buffer[MAX_LINE + 1];
size_t input_length = 0;
bool skipping_overlong = false;   // the rest of a line that was cut at MAX_LINE

// Commands that reached the handler while a search was running and that the
// search must not see carried out under it; they run, in order, after it ends.
std::deque<std::string> deferred_lines;

// Moves one complete line out of the buffer into `line`; false when none is there.
bool take_buffered_line(char* line) {
    for (;;) {
        char* nl = static_cast<char*>(std::memchr(input_buffer, '\n', input_length));
        if (!nl) {
            if (input_length < MAX_LINE) return false;
            // An over-long line: its first MAX_LINE characters count as the line.
            std::memcpy(line, input_buffer, MAX_LINE);
            line[MAX_LINE] = '\0';
            input_length = 0;
            skipping_overlong = true;
            return true;
        }
        const size_t len = static_cast<size_t>(nl - input_buffer);
        const bool skip = skipping_overlong;
        if (!skip) {
            std::memcpy(line, input_buffer, len);
            line[len] = '\0';
        }
        std::memmove(input_buffer, nl + 1, input_length - len - 1);
        input_length -= len + 1;
        skipping_overlong = false;
        if (!skip) return true;
    }
}

// Set once the input has ended (or can no longer be read): no command can
// come any more.
bool input_ended = false;

// The text after the last line end, when the input ends without one, counts as
// a last line.
bool take_last_partial_line(char* line) {
    if (input_length == 0 || skipping_overlong) return false;
    std::memcpy(line, input_buffer, input_length);
    line[input_length] = '\0';
    input_length = 0;
    return true;
}

bool read_line(char* line) {
    if (take_buffered_line(line)) return true;
    while (!input_ended) {
        const ssize_t n = read(0, input_buffer + input_length, MAX_LINE - input_length);
        if (n > 0) {
            input_length += static_cast<size_t>(n);
            if (take_buffered_line(line)) return true;
            if (input_length < MAX_LINE) continue;
            return false;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;   // nothing waiting
        input_ended = true;
        log_printf("input ended\n");
        return take_last_partial_line(line);
    }
    return false;
}

// A whole line (or an over-long one) waits in the buffer.
bool line_buffered() {
    return input_length >= MAX_LINE || std::memchr(input_buffer, '\n', input_length) != nullptr;
}

// ---- small helpers ----

long long to_int(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

const char* true_false(int v) { return v ? "true" : "false"; }

// One "setoption" value, in the forms the options read it.
struct option_value {
    const char* text;      // lower-cased
    int number;            // read as a base-10 integer (0 when it is none), saturated
    int flag;              // 1 for "true", else 0
    const char* raw_line;  // the command as it came
};

enum class option_kind {
    spin,      // announced by "uci"; an integer
    check,     // announced by "uci"; "true" or "false", anything else answered
    number,    // an integer
    scaled,    // an integer times `multiply`, divided by `divide`
    flag,      // 1 for "true", 0 for anything else
    custom,    // its own setter
    ignored,   // accepted, changes nothing
};

struct option_row {
    const char* name;
    option_kind kind;
    int* number = nullptr;                          // spin, check, number, flag
    double* real = nullptr;                         // scaled
    double multiply = 1.0, divide = 1.0;            // scaled
    int minimum = 0, maximum = 0;                   // spin: announced only
    const char* reply = nullptr;                    // flag: "info string <reply> set to ..."
    void (*custom)(const option_value&) = nullptr;  // custom
    void (*then)() = nullptr;                       // run after the value is stored
};

void reset_to_start_position() {
    game_count = 0;
    position_set_fen(game_history[0], "");
}

// ---- the commands ----

void cmd_isready() {
    if (!ready_seen) {
        // The first "isready" starts a fresh game, unless a search already runs
        // on the game the GUI set up.
        if (!search_control.searching) reset_to_start_position();
        ready_seen = 1;
    }
    // A GUI that waits for "readyok" finds the game record up to date.
    if (!search_control.searching) pgn_write_pending();
    say("readyok\n");
}

void cmd_position(const char* raw_line, char** words, int nwords) {
    std::string fen;
    int moves_from;
    if (nwords >= 2 && std::strcmp(words[1], "fen") == 0) {
        for (int i = 2; i < 6 && i < nwords; ++i) {
            if (i > 2) fen += ' ';
            fen += words[i];
        }
        moves_from = 5;
    } else if (nwords >= 2 && std::strcmp(words[1], "startpos") == 0) {
        fen = START_FEN;
        moves_from = 2;
    } else {
        std::fprintf(stderr, "Error here!\n");
        std::exit(1);
    }
    game_count = 0;
    position_set_fen(game_history[0], fen.c_str());
    pgn_note_game(raw_line, "");

    int i = moves_from;
    while (i < nwords && std::strcmp(words[i], "moves") != 0) ++i;
    for (++i; i < nwords; ++i) {
        if (game_count + 1 >= GAME_HISTORY_SIZE) {
            log_printf("position: more moves than the game history holds; the rest are passed over\n");
            break;
        }
        if (play_move_text(game_history[game_count], game_history[game_count + 1], words[i])) ++game_count;
    }
}

void cmd_go(char** words, int nwords) {
    const go_request request = parse_go(words, nwords);
    search_control.node_limit = request.nodes_given ? request.node_limit : ~u64{0};
    search_control.pondering = request.ponder ? 1 : 0;
    position& root = game_history[game_count];
    const int side = (root.ply % 2 == 0) ? WHITE : BLACK;
    const search_limits limits = choose_limits(request, side);
    search_control.infinite = request.infinite ? 1 : 0;
    search_control.searching = 1;
    think(root, request.search_moves.c_str(), limits);
    search_control.searching = 0;
    // The answer is out, and a GUI that sends the next search at once leaves
    // no idle moment: the record catches up now, so that it never lags the
    // game by more than the move being searched.
    pgn_write_pending();
}

// Joins words with a blank before each, within the option text limit.
void append_word(std::string& text, const char* word, size_t max_chars) {
    if (text.size() >= MAX_OPTION_TEXT) return;
    text += ' ';
    text.append(word, std::min(std::strlen(word), max_chars));
    if (text.size() > MAX_OPTION_TEXT) text.resize(MAX_OPTION_TEXT);
}

// The name and value texts of a "setoption" line, lower-cased. The name is the
// words after "name" up to "value", the value every word after that; of the
// value's words the second, fourth and so on keep their first 8 characters.
void read_option_words(char** words, int nwords, std::string& name, std::string& value) {
    int mode = 0;   // 0 before "name", 1 name words, 2 value words
    int value_words = 0;
    for (int i = 1; i < nwords; ++i) {
        // Once the value has begun every word belongs to it, "name" and "value" too.
        if (mode == 0 && !std::strcmp(words[i], "name")) {
            mode = 1;
        } else if (mode == 1 && !std::strcmp(words[i], "value")) {
            mode = 2;
        } else if (mode == 1) {
            append_word(name, words[i], MAX_OPTION_TEXT);
        } else if (mode == 2) {
            append_word(value, words[i], (value_words++ % 2 == 0) ? MAX_OPTION_TEXT : 8);
        }
    }
    if (!name.empty()) name.erase(0, 1);
    if (!value.empty()) value.erase(0, 1);
    str_to_lower(name.data());
    str_to_lower(value.data());
}

// ---- the options ----

void set_hash(const option_value& v) {
    settings.hash_mb = std::max(v.number, 0);
    tt_free(tt);
    if (v.number > 0) {
        tt_alloc(tt, v.number);
        tt_clear(tt);
        char line[128];
        std::snprintf(line, sizeof line, "info string Hash table size is now %d meg\n", v.number);
        say(line);
    } else {
        say("info string Hash tables turned OFF\n");
        log_printf("Hash tables turned off\n");
    }
}

void rebuild_king_safety() {
    king_safety_curve_init(settings.ks_millik, settings.ks_multiplier);
    eval_tables_init();
}

void set_ponder(const option_value& v) {
    settings.ponder = v.flag;
    log_printf("Ponder set to %d\n", v.flag);
}

void set_best_line(const option_value& v) {
    settings.best_line = v.flag;
    log_printf("Best Line set %s\n", v.flag ? "ON" : "OFF");
}

void set_book_file(const option_value& v) {
    // A name longer than the setting holds would open some other file: keep the old one.
    if (std::strlen(v.text) < sizeof settings.book_file_name) {
        std::strcpy(settings.book_file_name, v.text);
        book_open();
    }
    char line[MAX_OPTION_TEXT + 64];
    std::snprintf(line, sizeof line, "info string book file is %s\n", settings.book_file_name);
    say(line);
}

void set_futility_margins(const option_value& v) {
    // The numbers come from the raw line, after "value ".
    if (const char* p = std::strstr(v.raw_line, "value ")) {
        p += 6;
        for (int k = 0; k < 10 && *p; ++k) {
            char* end;
            const long m = std::strtol(p, &end, 10);
            if (end == p) break;
            settings.futility_margins[k] = static_cast<int>(m);
            p = end;
        }
    }
    log_printf("futility margins set to ");
    for (int k = 0; k < 10; ++k) log_printf("%d ", settings.futility_margins[k]);
    log_printf("\n");
}

// Every option "setoption" knows, matched by name ignoring case. The spins and
// check boxes are the ones "uci" announces; setting one of them rebuilds the
// evaluation. A spin's limits are announced, not enforced.
const option_row option_table[] = {
    {.name = "Operator overhead seconds", .kind = option_kind::spin, .number = &settings.operator_overhead,
     .minimum = 0, .maximum = 20, .then = eval_init},
    {.name = "Drawscore", .kind = option_kind::spin, .number = &settings.draw_score, .minimum = -50, .maximum = 50,
     .then = eval_init},
    {.name = "use extensions", .kind = option_kind::check, .number = &settings.use_extensions, .then = eval_init},
    {.name = "hash", .kind = option_kind::custom, .custom = set_hash},
    {.name = "move number futility constant", .kind = option_kind::number, .number = &settings.move_number_futility},
    {.name = "multipv", .kind = option_kind::number, .number = &settings.multi_pv},
    {.name = "hard moves one", .kind = option_kind::number, .number = &settings.hard_moves_one},
    {.name = "hard moves two", .kind = option_kind::number, .number = &settings.hard_moves_two},
    {.name = "selective increment", .kind = option_kind::number, .number = &settings.selective_increment},
    {.name = "selective threat multiplier", .kind = option_kind::number,
     .number = &settings.selective_threat_multiplier},
    {.name = "selectivity base margin", .kind = option_kind::number, .number = &settings.selectivity_base_margin},
    {.name = "add half ply", .kind = option_kind::flag, .number = &settings.add_half_ply},
    {.name = "ownbook", .kind = option_kind::flag, .number = &settings.own_book, .then = book_open},
    {.name = "lmr", .kind = option_kind::flag, .number = &settings.lmr_enabled, .reply = "LMR"},
    {.name = "mcexclusive", .kind = option_kind::flag, .number = &settings.mc_exclusive, .reply = "mcExclusive"},
    {.name = "lmr pv start centivalue", .kind = option_kind::scaled, .real = &settings.lmr_pv_start, .multiply = 0.01},
    {.name = "lmr pv centiconstant low stage", .kind = option_kind::scaled, .real = &settings.lmr_pv_low_stage,
     .multiply = 0.01},
    {.name = "lmr pv centiconstant high stage", .kind = option_kind::scaled, .real = &settings.lmr_pv_high_stage,
     .multiply = 0.01},
    {.name = "ks quad formula millik", .kind = option_kind::number, .number = &settings.ks_millik,
     .then = rebuild_king_safety},
    {.name = "ks quad formula multiplier", .kind = option_kind::number, .number = &settings.ks_multiplier,
     .then = rebuild_king_safety},
    {.name = "lmr nonpv start centivalue", .kind = option_kind::scaled, .real = &settings.lmr_nonpv_start,
     .multiply = 0.01},
    {.name = "lmr nonpv centiconstant low stage", .kind = option_kind::scaled, .real = &settings.lmr_nonpv_low_stage,
     .multiply = 0.01},
    {.name = "lmr nonpv centiconstant high stage", .kind = option_kind::scaled,
     .real = &settings.lmr_nonpv_high_stage, .multiply = 0.01},
    {.name = "history max count", .kind = option_kind::number, .number = &settings.history_max_count},
    {.name = "hard prune score threshold", .kind = option_kind::scaled, .real = &settings.hard_prune_threshold,
     .divide = 100.0},
    {.name = "ponder", .kind = option_kind::custom, .custom = set_ponder},
    {.name = "best line", .kind = option_kind::custom, .custom = set_best_line},
    {.name = "book file", .kind = option_kind::custom, .custom = set_book_file},
    {.name = "futility margins", .kind = option_kind::custom, .custom = set_futility_margins},
    // Accepted for compatibility; they change nothing in play.
    {.name = "hardc", .kind = option_kind::ignored},
    {.name = "lmr half ply range", .kind = option_kind::ignored},
    {.name = "static mix percentage", .kind = option_kind::ignored},
    {.name = "razor", .kind = option_kind::ignored},
    {.name = "fpconst", .kind = option_kind::ignored},
};

void cmd_uci() {
    char line[1024];
    std::snprintf(line, sizeof line, "id name %s %s\n", "Tavrel64", VERSION);
    say(line);
    say("id author the Tavrel developers\n");
    say("option name Ponder type check default true\n");
    std::snprintf(line, sizeof line, "option name Hash type spin default %d min 0 max 4096\n", 32);
    say(line);
    std::snprintf(line, sizeof line, "option name OwnBook type check default %s\n", true_false(settings.own_book));
    say(line);
    std::snprintf(line, sizeof line, "option name MultiPV type spin default %d min 1 max 99\n", settings.multi_pv);
    say(line);
    std::snprintf(line, sizeof line, "option name Book File type string default %s\n", settings.book_file_name);
    say(line);
    std::snprintf(line, sizeof line, "option name Best Line type check default %s\n", true_false(settings.best_line));
    say(line);
    // The options of the table that "uci" announces: the check boxes, then the spins.
    for (const option_row& o : option_table)
        if (o.kind == option_kind::check) {
            std::snprintf(line, sizeof line, "option name %s type check default %s\n", o.name, true_false(*o.number));
            say(line);
        }
    for (const option_row& o : option_table)
        if (o.kind == option_kind::spin) {
            std::snprintf(line, sizeof line, "option name %s type spin default %d min %d max %d\n", o.name, *o.number,
                          o.minimum, o.maximum);
            say(line);
        }
    say("uciok\n");
}

const option_row* find_option(const char* name) {
    for (const option_row& o : option_table)
        if (strcasecmp(o.name, name) == 0) return &o;
    return nullptr;
}

void apply_option(const option_row& o, const option_value& v) {
    char line[MAX_OPTION_TEXT + 64];
    switch (o.kind) {
        case option_kind::spin:
        case option_kind::number: *o.number = v.number; break;
        case option_kind::check:
            if (!std::strcmp(v.text, "true")) {
                *o.number = 1;
            } else if (!std::strcmp(v.text, "false")) {
                *o.number = 0;
            } else {
                std::snprintf(line, sizeof line, "info string %s not recognized as checkbox argument\n", v.text);
                say(line);
            }
            break;
        case option_kind::flag:
            *o.number = v.flag;
            if (o.reply) {
                std::snprintf(line, sizeof line, "info string %s set to %s\n", o.reply, true_false(v.flag));
                say(line);
            }
            break;
        case option_kind::scaled: *o.real = v.number * o.multiply / o.divide; break;
        case option_kind::custom: o.custom(v); break;
        case option_kind::ignored: break;
    }
    if (o.then) o.then();
}

void cmd_setoption(const char* raw_line, char** words, int nwords) {
    std::string name, value;
    read_option_words(words, nwords, name, value);
    option_value v;
    v.text = value.c_str();
    // Values beyond the int range saturate rather than wrap into a small number.
    v.number = static_cast<int>(std::clamp<long long>(to_int(v.text), INT_MIN, INT_MAX));
    v.flag = std::strcmp(v.text, "true") == 0;
    v.raw_line = raw_line;
    if (const option_row* o = find_option(name.c_str())) {
        apply_option(*o, v);
        return;
    }
    char line[2 * MAX_OPTION_TEXT + 64];
    std::snprintf(line, sizeof line, "info string %s not recognized\n", name.c_str());
    say(line);
    log_printf("option %s (value %s) not understood.\n", name.c_str(), v.text);
}

constexpr u32 H_UCI = djb2("uci");
constexpr u32 H_ISREADY = djb2("isready");
constexpr u32 H_PONDERHIT = djb2("ponderhit");
constexpr u32 H_POSITION = djb2("position");
constexpr u32 H_QUIT = djb2("quit");
constexpr u32 H_GO = djb2("go");
constexpr u32 H_UCINEWGAME = djb2("ucinewgame");
constexpr u32 H_SETOPTION = djb2("setoption");
constexpr u32 H_STOP = djb2("stop");

// `queued`: the line was held back during a search and logged when it came.
void execute(char* line, bool queued) {
    static char raw[MAX_LINE + 1];
    static char* words[MAX_WORDS + 1];
    if (!queued) log_printf("uci -> %s\n", line);
    std::snprintf(raw, sizeof raw, "%s", line);
    const int nwords = split_words(line, words, MAX_WORDS);
    if (nwords == 0) return;
    if (!queued) log_printf("cmd = %s\n", words[0]);
    const u32 h = djb2(words[0]);

    if (search_control.searching && h != H_STOP && h != H_PONDERHIT && h != H_ISREADY && h != H_QUIT) {
        // Carried out once the running search has answered.
        if (deferred_lines.size() < MAX_DEFERRED) deferred_lines.emplace_back(raw);
        else log_printf("too many commands during the search; dropped: %s\n", raw);
        return;
    }
    // The raw copy may be overwritten when the handler is re-entered from a
    // search that this command starts, so each command works on its own.
    const std::string raw_line(raw);

    switch (h) {
        case H_UCI: cmd_uci(); break;
        case H_ISREADY: cmd_isready(); break;
        case H_PONDERHIT: search_control.pondering = 0; break;
        case H_STOP: search_control.abort_flag = 1; break;
        case H_QUIT:
            pgn_write_pending();
            std::exit(0);
        case H_UCINEWGAME: break;
        case H_POSITION: cmd_position(raw_line.c_str(), words, nwords); break;
        case H_GO: {
            // The word list is re-used by commands read during the search.
            std::vector<std::string> copy(words, words + nwords);
            std::vector<char*> ptrs;
            for (auto& w : copy) ptrs.push_back(w.data());
            cmd_go(ptrs.data(), nwords);
            break;
        }
        case H_SETOPTION: cmd_setoption(raw_line.c_str(), words, nwords); break;
        default: break;
    }
}

// The input has ended and every command read before its end has been taken
// up. A running search that waits for "stop" or "ponderhit" can no longer get
// one and stops now; any other search finishes and answers first, and the
// commands held back during it still run. Then the process ends as "quit"
// ends it.
void end_conversation() {
    if (search_control.searching) {
        if (search_control.pondering || search_control.infinite) search_control.abort_flag = 1;
        return;
    }
    pgn_write_pending();
    std::exit(0);
}

}  // namespace

go_request parse_go(char** words, int nwords) {
    go_request r;
    bool move_list_mode = false;
    for (int i = 1; i < nwords; ++i) {
        const char* w = words[i];
        const char* value = i + 1 < nwords ? words[i + 1] : nullptr;
        bool takes_value = true;
        if (!std::strcmp(w, "infinite")) {
            r.infinite = true;
            takes_value = false;
        } else if (!std::strcmp(w, "ponder")) {
            r.ponder = true;
            takes_value = false;
        } else if (!std::strcmp(w, "nodes")) {
            r.node_limit = value ? std::strtoull(value, nullptr, 10) : 0;
            r.nodes_given = true;
        } else if (!std::strcmp(w, "wtime")) {
            r.time[WHITE] = static_cast<double>(to_int(value)) / 1000.0;
        } else if (!std::strcmp(w, "btime")) {
            r.time[BLACK] = static_cast<double>(to_int(value)) / 1000.0;
        } else if (!std::strcmp(w, "winc")) {
            r.inc[WHITE] = static_cast<double>(to_int(value)) / 1000.0;
        } else if (!std::strcmp(w, "binc")) {
            r.inc[BLACK] = static_cast<double>(to_int(value)) / 1000.0;
        } else if (!std::strcmp(w, "movestogo")) {
            r.movestogo = to_int(value);
        } else if (!std::strcmp(w, "movetime")) {
            r.movetime = static_cast<double>(to_int(value)) / 1000.0;
        } else if (!std::strcmp(w, "depth")) {
            r.depth = to_int(value);
        } else if (!std::strcmp(w, "searchmoves")) {
            move_list_mode = true;
            continue;
        } else {
            if (move_list_mode) {
                r.search_moves += w;
                r.search_moves += ' ';
            }
            continue;
        }
        move_list_mode = false;
        if (takes_value && value) ++i;
    }
    return r;
}

namespace {

// Raises a clock-driven budget to the floor, then holds it, and the hard
// deadline after it, within the clock's cap. Without a clock (t of 0) the
// floored budget stands as it is.
search_limits within_clock(double t, double budget) {
    budget = std::max(BUDGET_FLOOR, budget);
    if (t <= 0) return {99, budget, 0.0};
    const double cap = clock_cap(t);
    return {99, std::min(budget, cap), cap, t < SHORT_CLOCK};
}

}  // namespace

search_limits choose_limits(const go_request& r, int side) {
    const double t = r.time[side], i = r.inc[side];
    if (r.infinite) return {100, LONG_BUDGET, 0.0};
    // Deeper than the searches' tables would reach is never asked for.
    if (r.depth > 0) return {static_cast<int>(std::min<long long>(r.depth, 100)), LONG_BUDGET, 0.0};
    if (r.movetime != 0) {
        log_printf("Time Left: %8.1f\n", r.movetime);
        // The time the move may take, not a target: a GUI that plays a fixed
        // time per move forfeits an engine that answers later, so it caps the
        // search as well.
        return {99, r.movetime, r.movetime};
    }
    if (r.nodes_given) return {100, LONG_BUDGET, 0.0};
    if (r.movestogo != 0 || r.depth < 0) {
        // A nonsensical negative count must not divide by zero or flip the sign.
        const double moves = std::max<double>(1.0, static_cast<double>(r.movestogo) + 5.0);
        const double goal = t / moves;
        log_printf("We have %8.1f seconds to make %d moves = %8.1f goal\n", t, static_cast<int>(r.movestogo), goal);
        return within_clock(t, goal);
    }
    return within_clock(t, time_budget_general(t, i));
}

double time_budget_general(double t, double i) {
    const double rest = std::max(0.0, t - i);
    const double base = (i <= 0.00001) ? rest / settings.moves_to_go_default : rest * 0.03125;
    const double budget = base + 0.9 * i - settings.operator_overhead;
    return std::min(t / 6, budget);
}

double clock_cap(double t) {
    if (t >= SHORT_CLOCK) return t * CLOCK_SHARE;
    const double usable = std::max(0.0, t - CLOCK_RESERVE);
    return CLOCK_SHARE * usable * (usable / SHORT_CLOCK);
}

bool wait_for_input(int microseconds) {
    if (input_ended || line_buffered() || (!search_control.searching && !deferred_lines.empty())) return true;
    pollfd waiting{0, POLLIN, 0};
    const timespec pause{0, static_cast<long>(microseconds) * 1000L};
    return ppoll(&waiting, 1, &pause, nullptr) != 0;
}

void uci_poll_input() {
    if (start_position_pending) {
        reset_to_start_position();
        start_position_pending = 0;
    }
    static char line[MAX_LINE + 1];
    if (!search_control.searching && !deferred_lines.empty()) {
        std::string next = std::move(deferred_lines.front());
        deferred_lines.pop_front();
        std::snprintf(line, sizeof line, "%s", next.c_str());
        execute(line, true);
        return;
    }
    if (read_line(line)) {
        execute(line, false);
    } else if (input_ended) {
        end_conversation();
    }
}

}  // namespace tavrel
