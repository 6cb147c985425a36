/*
 * Carries out the console's test commands on the root position, using the words that followed the
 * command word. Missing words read as empty or 0 through word_at and number_at, so a short command
 * ends quietly or prints its syntax. perft and divide share one timed driver. Book making parses
 * its options before handing them to the book maker, and the two reports print from the open book
 * and from thread 0's evaluator.
 */
#include "interface/test_commands.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "book/book.h"
#include "book/book_maker.h"
#include "board/check_info.h"
#include "interface/epd_runner.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "board/move_text.h"
#include "board/perft.h"
#include "base/score_text.h"
#include "board/see.h"
#include "board/setup.h"
#include "board/tables.h"

namespace pelmoth {

namespace {

const std::string& word_at(const CommandWords& words, size_t i) {
    // An index past the end returns this empty string, so callers need no size check.
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

// A number read like strtol in base 10, held within the int range; a missing
// word reads as 0.
int number_at(const CommandWords& words, size_t i) {
    const long v = std::strtol(word_at(words, i).c_str(), nullptr, 10);
    // The clamp keeps a value beyond int, as a long may hold, from wrapping in the cast.
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void print_syntax(const char* usage) { std::printf("syntax:\n\n%s\n", usage); }

const char* const makebook_usage =
    "makebook <file_name.pgn> <book_name.pmo> mingames <n> maxply <m>\n  minscore <x> [whiteonly | blackonly] [uniform]\n";
const char* const mergebook_usage = "mergebook <book1.pmo> <book2.pmo> <output.pmo>\n";

using Counter = u64 (*)(Position&, int);

void count_paths(Position& root, const CommandWords& words, Counter count) {
    const int given = number_at(words, 0);
    // A missing, zero or non-numeric depth prints nothing.
    if (given == 0) return;
    // A depth below 1 counts each move once, as the per-move list of "divide"
    // does for every depth below 2, so both commands give the same total.
    const int depth = std::max(given, 1);
    if (depth > MAX_PERFT_DEPTH) {
        std::printf("depth %d is too large, at most %d\n", depth, MAX_PERFT_DEPTH);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const u64 nodes = count(root, depth);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // knps is nodes per millisecond, and the +1 avoids dividing by zero; for example, 4,865,609
    // nodes in 999 ms give 4865.
    std::printf("%llu nodes in %d ms, %d knps\n", static_cast<unsigned long long>(nodes), ms,
                static_cast<int>(nodes / (static_cast<u64>(ms) + 1)));
}

}  // namespace

void command_see(Position& root, const CommandWords& words) {
    const Move m = parse_move(word_at(words, 0).c_str(), root);
    // An unparsed, impossible or illegal move prints nothing.
    if (!m || !move_is_possible(root, m) || !legal_here(root, m)) return;
    std::printf("result = %s\n", see(root, m) ? "SEE_GOOD" : "SEE_BAD");
}

void command_flip(Position& root, const CommandWords&) { flip_position(root); }

// No tablebase prober is bound to this program.
void command_probe(Position&, const CommandWords&) { std::printf("Tablebase support not available!\n"); }

void command_book(Position& root, const CommandWords&) { print_book_moves(root); }

void command_psq(Position& root, const CommandWords&) { print_psq_table(root); }

void command_perft(Position& root, const CommandWords& words) { count_paths(root, words, perft); }

void command_divide(Position& root, const CommandWords& words) { count_paths(root, words, divide); }

void command_epdperft(Position& root, const CommandWords& words) {
    if (words.empty()) return;
    // The first word names the file; a missing or zero depth runs at depth 4, and larger depths
    // are cut to MAX_PERFT_DEPTH.
    const int depth = number_at(words, 1);
    // A deeper operation in the file ends its line like any beyond the largest depth.
    run_epd_perft(words[0].c_str(), depth == 0 ? 4 : std::min(depth, MAX_PERFT_DEPTH), perft, root);
}

void command_makebook(Position&, const CommandWords& words) {
    if (words.size() < 2) {
        print_syntax(makebook_usage);
        return;
    }
    int maxply = 20, mingames = 1, minscore = 0;
    ColourFilter filter = ColourFilter::Both;
    bool uniform = false;
    // Options come after the two file names. A flag word stands alone, whiteonly and blackonly
    // overwrite each other so the last one wins, and every other word needs a following value.
    // Example: "a.pgn b.pmo maxply 30 uniform" sets maxply 30 and uniform, leaving mingames 1 and
    // minscore 0.
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& key = words[i];
        if (key == "uniform") {
            uniform = true;
        } else if (key == "whiteonly") {
            filter = ColourFilter::WhiteOnly;
        } else if (key == "blackonly") {
            filter = ColourFilter::BlackOnly;
        } else if (i + 1 >= words.size()) {
            std::printf("missing value for: %s\n", key.c_str());
            return;
        } else if (key == "maxply" || key == "mingames" || key == "minscore") {
            // The value is consumed here, so the loop goes on after it.
            const int value = number_at(words, ++i);
            (key == "maxply" ? maxply : key == "mingames" ? mingames : minscore) = value;
        } else {
            std::printf("unknown argument: %s\n", key.c_str());
            return;
        }
    }
    make_book(words[0].c_str(), words[1].c_str(), maxply, mingames, minscore, filter, uniform);
}

void command_mergebook(Position&, const CommandWords& words) {
    if (words.size() < 3) {
        print_syntax(mergebook_usage);
        return;
    }
    merge_books(words[0].c_str(), words[1].c_str(), words[2].c_str());
}

void print_book_moves(Position& pos) {
    // No open book or no current book prints nothing, and so does a position with no book moves.
    if (!book_open || !current_book) return;
    BookMove list[BOOK_MAX_MOVES + 1];
    const int n = book_probe(*current_book, pos, list);
    if (n == 0) return;
    // Heaviest first; equal weights fall back to the larger move code, so the printed order does
    // not depend on the probe's order.
    std::sort(list, list + n, [](const BookMove& a, const BookMove& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.move > b.move;
    });
    std::printf("Book moves:\n");
    char san[MOVE_TEXT_SIZE];
    for (int i = 0; i < n; ++i) std::printf("%7d %s\n", static_cast<int>(list[i].weight), format_san(list[i].move, pos, san));
}

void print_psq_table(Position& pos) {
    Evaluator& ev = evaluators[0];
    // The phase comes from thread 0's material table, or is 128 without one.
    const int phase = ev.materialTable ? probe_material(pos, ev.materialTable)->phase : 128;
    const char* const rule = "-------------+-------+---------------------+--------------------";
    std::printf("             | Score | White     Mg     Eg | Black     Mg     Eg\n%s\n", rule);
    PackedScore whiteTotal = 0, blackTotal = 0;
    // One row per piece type shows both colours' piece-square sums side by side; the packed sums
    // add up into the totals row.
    for (u32 type : {PAWN, KING, KNIGHT, BISHOP, ROOK, QUEEN}) {
        const u32 white = make_piece(type, WHITE), black = make_piece(type, BLACK);
        const PackedScore w = psq_sum(white, pos.pieces[white]), b = psq_sum(black, pos.pieces[black]);
        print_trace_row(phase, piece_type_name(type), w, b);
        whiteTotal += w;
        blackTotal += b;
    }
    std::printf("%s\n", rule);
    print_trace_row(phase, "total", whiteTotal, blackTotal);
    std::printf("\n");
}

}  // namespace pelmoth
