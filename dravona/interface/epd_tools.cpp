/*
 * Runs three console tools over files of EPD lines: a test suite that searches each position and
 * judges its move, a pass that prints the static evaluation of each position, and a filter by
 * counts of men. Each tool reads its input through input_file, one line of at most EPD_LINE
 * characters at a time. It writes into staged_file outputs that are committed only after the input
 * is done, and a failure is reported by file name. In the suite, load_test_position sets up the
 * position, and run_test_position points the globals TEST_correct_ones and TEST_wrong_ones at the
 * test's "bm" and "am" operations before the search. test_mode clears those globals and
 * testsuite_on on every way out.
 */
#include "interface/epd_tools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <sys/stat.h>

#include "base/gui_output.h"
#include "board/position.h"
#include "base/staged_file.h"
#include "eval/evaluation.h"
#include "base/log.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "board/position_text.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "search/testlog.h"
#include "base/text_util.h"
#include "search/thinking.h"
#include "interface/engine.h"
#include "search/iterate.h"
#include "search/score_sheet.h"
#include "search/time_control.h"
#include "search/variation.h"

namespace dravona {

const char* const EPDTEST_REPORT = "test.txt";
const char* const EPDTEST_RIGHT = "right.txt";
const char* const EPDTEST_WRONG = "wrong.txt";
const char* const EVALTEST_OUT = "evalout.txt";
const char* const EVALTEST_UNIQUE = "epdout.txt";
const char* const EPD_FILTER_OUT = "epd-processed.txt";

namespace {

constexpr std::size_t EPD_LINE = 1024;   // longer lines are cut to this

// An input file; a directory, which opens but cannot be read, counts as a
// file that cannot be opened.
struct input_file {
    std::FILE* f = nullptr;
    explicit input_file(const char* name) {
        struct stat st;
        // An empty or null name, a failed stat or a failed fopen each leaves f null, which every
        // tool checks before opening its outputs.
        if (name && *name && ::stat(name, &st) == 0 && !S_ISDIR(st.st_mode)) f = std::fopen(name, "r");
    }
    ~input_file() {
        if (f) std::fclose(f);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
};

void test_file_error(const char* file) {
    // A null name prints as an empty one.
    xbsnd_printf("Error in handling file %s\n", file ? file : "");
}

struct output_name {
    staged_file* file;
    const char* name;
};

// Opens every output of a run, or reports the first that cannot be created.
bool open_outputs(std::initializer_list<output_name> outputs) {
    // Stops at the first output that fails, so the ones after it are never opened.
    for (const output_name& o : outputs)
        if (!o.file->open(o.name)) {
            test_file_error(o.name);
            return false;
        }
    return true;
}

void commit_or_report(staged_file& out) {
    // Names the target file of the commit that failed.
    if (!out.commit()) test_file_error(out.target().c_str());
}

// testsuite_on is 1 exactly while a tool runs, whichever way it ends.
struct test_mode {
    test_mode() { testsuite_on = 1; }
    ~test_mode() {
        // These point into the operations of the last test run; clearing them leaves no test's
        // operations in effect once the tool ends.
        TEST_correct_ones = nullptr;
        TEST_wrong_ones = nullptr;
        testsuite_on = 0;
    }
    test_mode(const test_mode&) = delete;
    test_mode& operator=(const test_mode&) = delete;
};

void cut_newline(char* line) {
    const std::size_t n = std::strlen(line);
    // Removes one trailing newline only.
    if (n && line[n - 1] == '\n') line[n - 1] = 0;
}

void log_operations(const char* ops) {
    // Nothing is logged for a position without operations, or while the log is off or not yet set
    // up.
    if (*ops && LOG_ON && log_initialized) log_printf("\n\n%s\n", ops);
}

// The operations of a test position that the tools read.
struct test_operations {
    char best[EPD_REST_SIZE] = "";    // the whole "bm" operation, opcode included
    char avoid[EPD_REST_SIZE] = "";   // the whole "am" operation
    char id[EPD_REST_SIZE] = "";
    bool has_best = false, has_avoid = false;
};

// Reads the operations ended by ';'; later ones of a kind replace earlier.
void read_operations(const char* ops, test_operations* t) {
    char text[EPD_REST_SIZE];
    // The fields are split on a local copy, cut to EPD_REST_SIZE, so the caller's text is left as
    // it was.
    std::snprintf(text, sizeof text, "%s", ops);
    char* field = text;
    char* rest = nullptr;
    while (parse_EPDfield(field, &rest)) {
        const char* op = skipblanks(field);
        char opcode[TOKEN_SIZE];
        // The opcode is the first token after the blanks. "bm" and "am" keep the operation from op
        // on, so "bm Nf3 Ng5" is stored whole with its opcode, while "id" keeps only its quoted
        // text.
        parsetoken(op, opcode);
        if (std::strcmp(opcode, "bm") == 0) {
            std::snprintf(t->best, sizeof t->best, "%s", op);
            t->has_best = true;
        } else if (std::strcmp(opcode, "am") == 0) {
            std::snprintf(t->avoid, sizeof t->avoid, "%s", op);
            t->has_avoid = true;
        } else if (std::strcmp(opcode, "id") == 0) {
            getid(t->id, sizeof t->id, op);
        }
        // rest is where the next field starts; the loop ends when parse_EPDfield finds no further
        // field.
        field = rest;
    }
}

// The line's position as the console position, with derived data and
// check state; false when the line is no EPD.
bool load_test_position(const char* line, position_record* pos, char* ops, std::size_t ops_size) {
    if (!setEPDboard_new(line, pos, ops, ops_size)) return false;
    build_allinfo(pos);
    position_setcheckinfo(pos);
    return true;
}

// A search of no nodes or no time adds 0 to the log sums instead of minus infinity.
double log10_or_zero(double x) { return x > 0 ? std::log10(x) : 0.0; }

struct suite_totals {
    // log_nodes and log_secs sum base-10 logarithms, so dividing by the number of tests gives the
    // log of a geometric mean.
    u64 nodes = 0;
    double seconds = 0, log_nodes = 0, log_secs = 0;
    unsigned solved = 0, wrong = 0;
};

void write_summary(std::FILE* f, const suite_totals& t) {
    // n counts every judged test, and each average prints 0 when it would divide by zero. With 3
    // solved and 1 wrong, the ratio prints 75.00%.
    const unsigned n = t.solved + t.wrong;
    char nodes[24];
    std::fprintf(f,
                 "\ntotal nodes: %s\ntotal secs : %.1f\naverage nps: %.0f\nsolved: %u\nwrong : %u\n"
                 "ratio : %.2f%%\nsum log(nodes)/n: %f\nsum log(secs )/n: %f\n",
                 llu2str(t.nodes, nodes), t.seconds, t.seconds > 0 ? static_cast<double>(t.nodes) / t.seconds : 0.0,
                 t.solved, t.wrong, n ? 100.0 * t.solved / n : 0.0, n ? t.log_nodes / n : 0.0,
                 n ? t.log_secs / n : 0.0);
}

// One test position: set up, searched, judged and reported.
void run_test_position(position_record* pos, score_sheet* sheet, const search_param* limits, const char* line,
                       const char* ops, unsigned number, staged_file& report, staged_file& right,
                       staged_file& wrong, suite_totals* totals) {
    // Static because TEST_correct_ones and TEST_wrong_ones point into it after the call returns;
    // it is reset to empty for each test.
    static test_operations t;
    t = test_operations{};
    char fen[FEN_TEXT_SIZE];
    sheet_clear(sheet, position_export_FEN(pos, fen));
    clearbrain();
    game_clock_reset();
    // The console heading is printed only for a position that has operations.
    if (*ops) {
        xbsnd_printf("\n\nTEST #%u\n", number);
        xbsnd_printf("%s\n", ops);
    }
    log_operations(ops);
    read_operations(ops, &t);
    TEST_correct_ones = t.has_best ? t.best : nullptr;
    TEST_wrong_ones = t.has_avoid ? t.avoid : nullptr;

    reset_alarms();
    static variation line_found;
    // Emptied so that a search which stores no line gives move 0, which epd_move_solves then
    // judges.
    line_found.n = 0;
    search_effort effort{};
    iterative_deepening(pos, sheet, &line_found, &effort, 0, *limits);
    const u32 move = line_found.n ? variation_firstmove(&line_found) : 0;

    const bool solved = epd_move_solves(pos, move);
    // The whole input line goes to the right or the wrong file, one line per test.
    std::fprintf(solved ? right.stream() : wrong.stream(), "%s\n", line);
    if (solved) ++totals->solved;
    else ++totals->wrong;
    // Only a solved test is timed from the test log; an unsolved one counts its full search time.
    const double t_solved = solved ? testlog_solution_time(pos, &glob_testlog, effort.seconds) : effort.seconds;

    char san[MOVE_TEXT_SIZE], nodes[24];
    move2SAN(pos, san, move);
    // The row holds the number, Yes or No, the move in SAN, nodes, search seconds and seconds to
    // solution, then the id, "bm" and "am" operations as read.
    std::fprintf(report.stream(), "%4u: %5s   %-9s %11s  %7.1f  %7.2f   %s  %s  %s\n", number, solved ? "Yes" : "No",
                 san, llu2str(effort.nodes, nodes), effort.seconds, t_solved, t.id, t.best, t.avoid);
    // Flushed after each test, so the report can be read while the suite still runs.
    std::fflush(report.stream());
    totals->seconds += effort.seconds;
    totals->nodes += effort.nodes;
    totals->log_nodes += log10_or_zero(static_cast<double>(effort.nodes));
    // The sum of log seconds uses the time to solution, not the search time.
    totals->log_secs += log10_or_zero(t_solved);
}

// The seen-position table of the evaluation test: one bit per 32-bit key.
class seen_table {
public:
    // Allocates 2^24 zeroed bytes. A failed calloc leaves bits_ null, which operator bool reports
    // and epdeval checks before any use.
    seen_table() : bits_(static_cast<unsigned char*>(std::calloc(SIZE, 1))) {}
    ~seen_table() { std::free(bits_); }
    seen_table(const seen_table&) = delete;
    seen_table& operator=(const seen_table&) = delete;
    explicit operator bool() const { return bits_ != nullptr; }
    // The low 24 bits pick the byte and the top 3 bits pick the bit, so key 0xE0000005 tests bit 7
    // of byte 5. Bits 24 to 28 are not used, so keys that differ only there share one bit.
    bool ison(u32 key) const { return (bits_[key & (SIZE - 1)] >> (key >> 29)) & 1; }
    void seton(u32 key) { bits_[key & (SIZE - 1)] |= static_cast<unsigned char>(1u << (key >> 29)); }

private:
    static constexpr std::size_t SIZE = std::size_t{1} << 24;
    unsigned char* bits_;
};

// Whether the "bm" operation among the operations names a capture.
bool best_is_capture(const char* ops) {
    test_operations t;
    read_operations(ops, &t);
    // Any 'x' in the operation text counts, so "bm Bxe5" is a capture and "bm Nf3" is not. A test
    // without "bm" is never a capture.
    return t.has_best && std::strchr(t.best, 'x') != nullptr;
}

void evaluate_test_line(position_record* pos, const char* line, const char* ops, long number, seen_table& seen,
                        std::FILE* out, std::FILE* unique) {
    log_operations(ops);
    // Only the low 32 bits of the key reach the seen table.
    const u32 key = static_cast<u32>(pos->key);
    // A quiet position goes to the unique file once. A later line whose key hits the same bit is
    // passed over, as is any position whose best move captures.
    if (!best_is_capture(ops) && !seen.ison(key)) {
        std::fprintf(unique, "%s\n", line);
        seen.seton(key);
    }
    // The evaluation is taken with a window of -32161 to 32161 and printed both raw and in pawns.
    const ev_score e = evaluation(pos, -32161, 32161);
    std::fprintf(out, "%4ld: ", number);
    std::fprintf(out, "%8ld, ", static_cast<long>(e));
    std::fprintf(out, "%8.2f", pawnsv(e));
    std::fprintf(out, "\n");
}

bool kept_by_filter(const minipos& m) {
    int men = 0, pieces = 0;
    // Each nonzero square is a man, and kings count among the men that are not pawns.
    for (u8 code : m.board) {
        if (!code) continue;
        ++men;
        if (piece_kind(code) != PAWN) ++pieces;
    }
    // Two kings, two rooks and five pawns make 9 men with 4 non-pawns, so that position is kept.
    // The same with six pawns makes 10 men and is kept too, while a position of 11 men never is.
    return (men == 9 || men == 10) && pieces >= 4;
}

}  // namespace

void getid(char* buf, std::size_t size, const char* operation) {
    // A zero size writes nothing, not even a terminator.
    if (!size) return;
    buf[0] = 0;
    const char* open = std::strchr(operation, '"');
    if (!open) return;
    const char* start = open + 1;
    const char* close = std::strchr(start, '"');
    std::size_t n = close ? static_cast<std::size_t>(close - start) : std::strlen(start);
    // The text is cut to size - 1 characters, so id "abc12" in a buffer of 4 gives "abc".
    if (n > size - 1) n = size - 1;
    std::memcpy(buf, start, n);
    buf[n] = 0;
}

double testlog_solution_time(position_record* pos, testlog_ring* log, double search_seconds) {
    double t = search_seconds;
    testlog_entry r;
    while (testlog_pop(log, &r)) {
        // Only the records written at the end of an iteration say when an
        // iteration settled on its move; an upper bound does not break the run.
        if (r.completed != 1 || r.kind == 3) continue;
        // The records come newest first, so each solving record moves t back to an earlier
        // iteration, and the first one that does not solve ends the run. Iterations settling at
        // 1.0 s on a wrong move, then at 2.5 s and 4.0 s on the right one, give 2.5.
        if (!epd_move_solves(pos, r.move)) break;
        t = r.seconds;
    }
    return t;
}

void epdtest(position_record* pos, score_sheet* sheet, const search_param* limits, const char* file) {
    test_mode mode;
    input_file in(file);
    // An unreadable input ends the tool before any output is created.
    if (!in.f) return test_file_error(file);
    staged_file report, right, wrong;
    if (!open_outputs({{&report, EPDTEST_REPORT}, {&right, EPDTEST_RIGHT}, {&wrong, EPDTEST_WRONG}})) return;

    std::fprintf(report.stream(), "%4s%8s%6s%16s%9s%9s\n", "#", "solved", "move", "nodes", "time(s)",
                 "   solved(s)  id");
    static char line[EPD_LINE + 2];
    static char ops[EPD_REST_SIZE];
    suite_totals totals;
    unsigned line_number = 0, tests = 0;
    bool cut = false;
    while (read_bounded_line(in.f, line, EPD_LINE, &cut)) {
        ++line_number;
        // Blank lines are skipped but counted, so the error message gives the line's place in the
        // file.
        if (isemptystring(line)) continue;
        cut_newline(line);
        // The first line that is not EPD ends the suite; the summary still covers the tests before
        // it.
        if (!load_test_position(line, pos, ops, sizeof ops)) {
            std::fprintf(stderr, "Error reading line %u:\n%s\n", line_number, line);
            break;
        }
        // Tests are numbered from 1, and blank lines are not counted.
        run_test_position(pos, sheet, limits, line, ops, ++tests, report, right, wrong, &totals);
    }
    write_summary(report.stream(), totals);
    xbsnd_printf("\n\nTest done.\n");
    commit_or_report(report);
    commit_or_report(right);
    commit_or_report(wrong);
}

void epdeval(position_record* pos, const char* file) {
    test_mode mode;
    input_file in(file);
    if (!in.f) return test_file_error(file);
    staged_file out, unique;
    if (!open_outputs({{&out, EVALTEST_OUT}, {&unique, EVALTEST_UNIQUE}})) return;
    seen_table seen;
    // Without the bit table no position is evaluated and the outputs are never committed.
    if (!seen) {
        xbsnd_printf("Not enough memory for picking unique positions\n");
        return;
    }
    static char line[EPD_LINE + 2];
    static char ops[EPD_REST_SIZE];
    long number = 0;
    bool cut = false;
    while (read_bounded_line(in.f, line, EPD_LINE, &cut)) {
        // Here only a line that is a lone newline is skipped.
        if (std::strcmp(line, "\n") == 0) continue;
        cut_newline(line);
        // Unreadable lines are numbered too, so the numbers in the evaluation output follow the
        // non-empty input lines.
        ++number;
        if (!load_test_position(line, pos, ops, sizeof ops)) {
            xbsnd_printf("Error reading:\n%s\n", line);
        } else {
            evaluate_test_line(pos, line, ops, number, seen, out.stream(), unique.stream());
        }
        // A dot is printed every 100 numbered lines.
        if (number % 100 == 0) {
            xbsnd_printf(".");
        }
    }
    xbsnd_printf("\n\nTest done.\n");
    commit_or_report(out);
    commit_or_report(unique);
}

void epd_process(const char* input, const char* output) {
    xbsnd_printf("%s\n%s\n", input, output);
    input_file in(input);
    if (!in.f) return test_file_error(input);
    staged_file out;
    if (!out.open(output)) return test_file_error(output);
    static char line[EPD_LINE + 2];
    char ops[EPD_REST_SIZE];
    int positives = 0, negatives = 0;
    bool cut = false;
    while (read_bounded_line(in.f, line, EPD_LINE, &cut)) {
        if (isemptystring(line)) continue;
        cut_newline(line);
        minipos m;
        int error = 0;
        // A line that cannot be read as a position is reported and skipped, and it is counted in
        // neither total.
        if (!minipos_parse_EPD(line, &m, ops, sizeof ops, &error)) {
            xbsnd_printf("Error reading:\n%s\n", line);
            continue;
        }
        if (kept_by_filter(m)) {
            std::fprintf(out.stream(), "%s\n", line);
            ++positives;
        } else {
            ++negatives;
        }
        // A dot is printed every 100000 counted positions.
        if ((positives + negatives) % 100000 == 0) {
            xbsnd_printf(".");
        }
    }
    commit_or_report(out);
    // positives are the lines copied to the output; the first number is all positions read.
    xbsnd_printf("\nEpd positions processed from %s: %d, positive= %d\n", input, positives + negatives, positives);
}

}  // namespace dravona
