#include "uci.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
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

const spin_option spin_option_table[] = {
    {"Operator overhead seconds", &settings.operator_overhead, 0, 20},
    {"Drawscore", &settings.draw_score, -50, 50},
    {"", nullptr, 0, 0},
};
const check_option check_option_table[] = {
    {"use extensions", &settings.use_extensions},
    {"", nullptr},
};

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

bool read_line(char* line) {
    if (take_buffered_line(line)) return true;
    for (;;) {
        const ssize_t n = read(0, input_buffer + input_length, MAX_LINE - input_length);
        if (n > 0) {
            input_length += static_cast<size_t>(n);
            if (take_buffered_line(line)) return true;
            if (input_length < MAX_LINE) continue;
            return false;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;   // nothing waiting, or the input has ended
    }
}

// ---- small helpers ----

long long to_int(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

const char* true_false(int v) { return v ? "true" : "false"; }

void reset_to_start_position() {
    game_count = 0;
    position_set_fen(game_history[0], "");
}

// ---- the commands ----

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
    for (const check_option* o = check_option_table; o->name[0]; ++o) {
        std::snprintf(line, sizeof line, "option name %s type check default %s\n", o->name, true_false(*o->value));
        say(line);
    }
    for (const spin_option* o = spin_option_table; o->name[0]; ++o) {
        std::snprintf(line, sizeof line, "option name %s type spin default %d min %d max %d\n", o->name, *o->value,
                      o->minimum, o->maximum);
        say(line);
    }
    say("uciok\n");
}

void cmd_isready() {
    if (!ready_seen) {
        // The first "isready" starts a fresh game, unless a search already runs
        // on the game the GUI set up.
        if (!search_control.searching) reset_to_start_position();
        ready_seen = 1;
    }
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
    pgn_write_game(raw_line, "");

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
    search_control.searching = 1;
    think(root, limits.max_depth, request.search_moves.c_str(), limits.budget, limits.time_cap);
    search_control.searching = 0;
}

// Joins words with a blank before each, within the option text limit.
void append_word(std::string& text, const char* word, size_t max_chars) {
    if (text.size() >= MAX_OPTION_TEXT) return;
    text += ' ';
    text.append(word, std::min(std::strlen(word), max_chars));
    if (text.size() > MAX_OPTION_TEXT) text.resize(MAX_OPTION_TEXT);
}

void reply_flag_setting(const char* label, int value) {
    char line[128];
    std::snprintf(line, sizeof line, "info string %s set to %s\n", label, true_false(value));
    say(line);
}

void cmd_setoption(const char* raw_line, char** words, int nwords) {
    std::string name, value;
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
    std::vector<char> lname(name.begin(), name.end()), lvalue(value.begin(), value.end());
    lname.push_back('\0');
    lvalue.push_back('\0');
    str_to_lower(lname.data());
    str_to_lower(lvalue.data());
    const char* n = lname.data();
    const char* v = lvalue.data();
    // Values beyond the int range saturate rather than wrap into a small number.
    const int ival = static_cast<int>(std::clamp<long long>(to_int(v), INT_MIN, INT_MAX));
    const int flag = std::strcmp(v, "true") == 0;
    char line[2048];

    for (const spin_option* o = spin_option_table; o->name[0]; ++o) {
        if (strcasecmp(o->name, n) == 0) {
            *o->value = ival;
            eval_init();
            return;
        }
    }
    for (const check_option* o = check_option_table; o->name[0]; ++o) {
        if (strcasecmp(o->name, n) == 0) {
            if (!std::strcmp(v, "true")) {
                *o->value = 1;
            } else if (!std::strcmp(v, "false")) {
                *o->value = 0;
            } else {
                std::snprintf(line, sizeof line, "info string %s not recognized as checkbox argument\n", v);
                say(line);
            }
            eval_init();
            return;
        }
    }

    auto is = [&](const char* s) { return std::strcmp(n, s) == 0; };
    if (is("hash")) {
        settings.hash_mb = std::max(ival, 0);
        tt_free(tt);
        if (ival > 0) {
            tt_alloc(tt, ival);
            tt_clear(tt);
            std::snprintf(line, sizeof line, "info string Hash table size is now %d meg\n", ival);
            say(line);
        } else {
            say("info string Hash tables turned OFF\n");
            log_printf("Hash tables turned off\n");
        }
    } else if (is("move number futility constant")) {
        settings.move_number_futility = ival;
    } else if (is("multipv")) {
        settings.multi_pv = ival;
    } else if (is("hard moves one")) {
        settings.hard_moves_one = ival;
    } else if (is("hard moves two")) {
        settings.hard_moves_two = ival;
    } else if (is("selective increment")) {
        settings.selective_increment = ival;
    } else if (is("selective threat multiplier")) {
        settings.selective_threat_multiplier = ival;
    } else if (is("hardc") || is("lmr half ply range") || is("static mix percentage") || is("razor") ||
               is("fpconst")) {
        // Accepted for compatibility; they change nothing in play.
    } else if (is("selectivity base margin")) {
        settings.selectivity_base_margin = ival;
    } else if (is("add half ply")) {
        settings.add_half_ply = flag;
    } else if (is("ownbook")) {
        settings.own_book = flag;
        book_open();
    } else if (is("lmr")) {
        settings.lmr_enabled = flag;
        reply_flag_setting("LMR", flag);
    } else if (is("mcexclusive")) {
        settings.mc_exclusive = flag;
        reply_flag_setting("mcExclusive", flag);
    } else if (is("lmr pv start centivalue")) {
        settings.lmr_pv_start = ival * 0.01;
    } else if (is("lmr pv centiconstant low stage")) {
        settings.lmr_pv_low_stage = ival * 0.01;
    } else if (is("lmr pv centiconstant high stage")) {
        settings.lmr_pv_high_stage = ival * 0.01;
    } else if (is("ks quad formula millik")) {
        settings.ks_millik = ival;
        king_safety_curve_init(settings.ks_millik, settings.ks_multiplier);
        eval_tables_init();
    } else if (is("ks quad formula multiplier")) {
        settings.ks_multiplier = ival;
        king_safety_curve_init(settings.ks_millik, settings.ks_multiplier);
        eval_tables_init();
    } else if (is("lmr nonpv start centivalue")) {
        settings.lmr_nonpv_start = ival * 0.01;
    } else if (is("lmr nonpv centiconstant low stage")) {
        settings.lmr_nonpv_low_stage = ival * 0.01;
    } else if (is("lmr nonpv centiconstant high stage")) {
        settings.lmr_nonpv_high_stage = ival * 0.01;
    } else if (is("history max count")) {
        settings.history_max_count = ival;
    } else if (is("hard prune score threshold")) {
        settings.hard_prune_threshold = ival / 100.0;
    } else if (is("ponder")) {
        settings.ponder = flag;
        log_printf("Ponder set to %d\n", flag);
    } else if (is("best line")) {
        settings.best_line = flag;
        log_printf("Best Line set %s\n", flag ? "ON" : "OFF");
    } else if (is("book file")) {
        // A name longer than the setting holds would open some other file: keep the old one.
        if (std::strlen(v) < sizeof settings.book_file_name) {
            std::strcpy(settings.book_file_name, v);
            book_open();
        }
        std::snprintf(line, sizeof line, "info string book file is %s\n", settings.book_file_name);
        say(line);
    } else if (is("futility margins")) {
        // The numbers come from the raw line, after "value ".
        const char* p = std::strstr(raw_line, "value ");
        if (p) {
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
    } else {
        std::snprintf(line, sizeof line, "info string %s not recognized\n", n);
        say(line);
        log_printf("option %s (value %s) not understood.\n", n, v);
    }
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
        case H_QUIT: std::exit(0);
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

// Holds a clock-driven budget, and the hard deadline after it, within
// CLOCK_SHARE of the remaining time `t`. Without a clock (t of 0) the budget
// stands as it is.
search_limits within_clock(double t, double budget) {
    if (t <= 0) return {99, budget, 0.0};
    const double cap = t * CLOCK_SHARE;
    return {99, std::min(budget, cap), cap};
}

}  // namespace

search_limits choose_limits(const go_request& r, int side) {
    const double t = r.time[side], i = r.inc[side];
    if (r.infinite) return {100, LONG_BUDGET, 0.0};
    // Deeper than the searches' tables would reach is never asked for.
    if (r.depth > 0) return {static_cast<int>(std::min<long long>(r.depth, 100)), LONG_BUDGET, 0.0};
    if (r.movetime != 0) {
        log_printf("Time Left: %8.1f\n", r.movetime);
        return {99, r.movetime, 0.0};
    }
    if (r.nodes_given) return {100, LONG_BUDGET, 0.0};
    if (r.movestogo != 0 || r.depth < 0) {
        // A nonsensical negative count must not divide by zero or flip the sign.
        const double moves = std::max<double>(1.0, static_cast<double>(r.movestogo) + 5.0);
        const double goal = t / moves;
        log_printf("We have %8.1f seconds to make %d moves = %8.1f goal\n", t, static_cast<int>(r.movestogo), goal);
        return within_clock(t, std::max(0.005, goal));
    }
    return within_clock(t, time_budget_general(t, i));
}

double time_budget_general(double t, double i) {
    const double rest = std::max(0.0, t - i);
    const double base = (i <= 0.00001) ? rest / settings.moves_to_go_default : rest * 0.03125;
    double budget = base + 0.9 * i - settings.operator_overhead;
    budget = std::min(t / 6, budget);
    return std::max(0.005, budget);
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
    if (!read_line(line)) return;
    execute(line, false);
}

}  // namespace tavrel
