/*
 * Reads command lines from a terminal through the readline line editor, or from a pipe through
 * PipeReader, and keeps each non-empty line in readline's history and the history file. Each line
 * is split at its first blank into a command word and its arguments. The protocol front end gets
 * the line first, and consoleCommand runs only what it refuses. Every command that reads or
 * changes the position first calls idleBoard, which stops any running search and waits for it, so
 * the board used is the search's own root board. perft and divide make and take back moves on that
 * board and then recompute its attack information.
 */
#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <readline/history.h>
#include <readline/readline.h>
#include <string>
#include <unistd.h>

#include "history.h"
#include "log.h"
#include "search.h"
#include "timecontrol.h"
#include "tt.h"
#include "uci.h"

namespace zelto {

namespace {

// lineLoop loads this file into the line editor at start and appends each non-empty line to it.
const char* const HISTORY_FILE = ".zeltohistory";
// Deeper counts would take days; the limit also keeps them inside the history.
constexpr int MAX_COUNT_DEPTH = 12;

// Lines from a pipe, read in blocks rather than a byte per system call.
class PipeReader {
public:
    // The next line without its line feed; false at the end of input.
    bool next(std::string& line) {
        // The unread bytes of the buffer lie between begin_ and end_; a line split across two
        // reads is built up in line over several passes of the loop.
        line.clear();
        for (;;) {
            // The search covers only the unread part; when a feed is found, begin_ moves just past
            // it so the next call starts on the following line.
            char* feed = static_cast<char*>(std::memchr(buffer_ + begin_, '\n', end_ - begin_));
            if (feed) {
                line.append(buffer_ + begin_, feed);
                begin_ = static_cast<size_t>(feed - buffer_) + 1;
                return true;
            }
            // No feed yet, so the partial line is kept and the buffer is emptied before it is
            // refilled.
            line.append(buffer_ + begin_, buffer_ + end_);
            begin_ = end_ = 0;
            const ssize_t n = read(STDIN_FILENO, buffer_, sizeof(buffer_));
            // A read cut short by a signal is retried rather than taken as the end of input.
            if (n < 0 && errno == EINTR) continue;
            // At end of input or on an error, a last line without a line feed still counts; only
            // an empty remainder ends the input.
            if (n <= 0) return !line.empty();
            end_ = static_cast<size_t>(n);
        }
    }

private:
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
};

// Reads the processor's time-stamp counter, whose low half comes back in eax and high half in edx;
// perft uses it to report ticks per counted position.
inline u64 ticks() {
    unsigned lo, hi;
    __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
    return static_cast<u64>(hi) << 32 | lo;
}

// Board-changing console lines must not touch the board under a running search.
Board& idleBoard() {
    // Stops the search only when it is searching or pondering, then waits for it in every case, so
    // the board is never returned while the search still uses it.
    Search& s = Search::instance();
    const int status = Uci::instance().status();
    if (status == STATUS_SEARCHING || status == STATUS_PONDERING) Uci::instance().stop();
    s.waitIdle();
    return s.rootBoard();
}

// Accepts only move characters and at most one blank. For example, 'e4 e5' passes, but a second
// blank fails because a blank is not in the allowed set. Lines of one character or none are
// refused.
bool isMoveLine(const char* line) {
    if (std::strlen(line) <= 1) return false;
    bool blank = false;
    for (const char* p = line; *p; ++p) {
        if (*p == ' ' && !blank) {
            blank = true;
            continue;
        }
        if (!std::strchr("NBRQKabcdefgh12345678x-=+oO", *p)) return false;
    }
    return true;
}

// Tests for a FEN board field: only piece letters, digits 1-8 and slashes, at least one slash, and
// exactly one king of each colour. For example, '8/8/8/8/8/8/8/K6k' passes.
bool isFenWord(const char* word) {
    if (!*word) return false;
    int slashes = 0, white = 0, black = 0;
    for (const char* p = word; *p; ++p) {
        if (!std::strchr("PNBRQKpnbrqk12345678/", *p)) return false;
        slashes += *p == '/';
        white += *p == 'K';
        black += *p == 'k';
    }
    return slashes > 0 && white == 1 && black == 1;
}

// strtol gives 0 for text that is not a number, so callers that test for a positive value treat
// such words like zero.
long numberOr(const RefString& word, long fallback) {
    return word.empty() ? fallback : std::strtol(word.c_str(), nullptr, 10);
}

// Splits at the first blank only. When rest is asked for, it gets everything after that blank, or
// an empty string when there is no blank.
RefString firstWord(const RefString& arguments, RefString* rest) {
    const char* text = arguments.c_str();
    const char* blank = std::strchr(text, ' ');
    if (!blank) {
        if (rest) *rest = RefString("");
        return arguments;
    }
    if (rest) *rest = RefString(blank + 1);
    return RefString(text, static_cast<u32>(blank - text));
}

}  // namespace

// At depth 1 or less, the number of legal moves is the count, so the last ply is never made. One
// saved state serves the whole loop because each move is taken back before the next one is made.
u64 perft(Board& board, int depth) {
    Move list[MAX_MOVES];
    Move* end = board.generateLegal(list);
    if (depth <= 1) return static_cast<u64>(end - list);
    const Board::State st = board.saveState();
    u64 total = 0;
    for (Move* m = list; m < end; ++m) {
        board.makeMove(*m);
        total += perft(board, depth - 1);
        board.unmakeMove(*m, st);
    }
    return total;
}

void divide(Board& board, int depth) {
    std::printf("----divide---\n");
    Move list[MAX_MOVES];
    Move* end = board.generateLegal(list);
    const Board::State st = board.saveState();
    double total = 0;
    for (Move* m = list; m < end; ++m) {
        char text[16];
        board.moveToString(*m, text);
        board.makeMove(*m);
        const double count = depth <= 1 ? 1.0 : static_cast<double>(perft(board, depth - 1));
        board.unmakeMove(*m, st);
        total += count;
        std::printf("%-8s %10.0f\n", text, count);
    }
    // The attack information is computed afresh for the restored position before control returns
    // to the console.
    board.updateAttacks();
    std::printf("-------------------\n");
    std::printf("total    %10.0f\n", total);
}

// Prints each legal move in SAN, followed by a slash and its static exchange value, then the move
// count.
void consoleMoves(Board& board) {
    Move list[MAX_MOVES];
    Move* end = board.generateLegal(list);
    for (Move* m = list; m < end; ++m) {
        const int value = board.see(*m);
        std::printf("%s/%i ", board.moveToSan(*m), value);
    }
    std::printf("\n%i moves\n", static_cast<int>(end - list));
}

void consoleCommand(const RefString& command, const RefString& arguments) {
    TimeControl& tc = TimeControl::instance();
    Search& search = Search::instance();
    if (command.equals("fen")) {
        Board& board = idleBoard();
        if (!arguments.empty()) board.setFen(arguments.c_str());
        board.print(stdout, false);
    } else if (command.equals("g")) {
        // 'g tt' keeps the transposition table; 'g' with any other word, or with none, clears it
        // before the search.
        const RefString second = firstWord(arguments, nullptr);
        idleBoard();
        if (!second.equals("tt")) Tt::instance().clear();
        // A "go infinite" or "go ponder" before leaves the infinite flag on;
        // the foreground search must end by its own limits.
        tc.setInfinite(false);
        // The console blocks until this foreground search ends by its own limits.
        search.start();
        search.waitIdle();
    } else if (command.equals("%")) {
        Board& board = idleBoard();
        // Passing in check would let the king be taken.
        if (board.inCheck()) {
            std::printf("not a move: '%s'\n", command.c_str());
            return;
        }
        // The null move enters the move history like any move. keepHistoryRoom then trims a long
        // game, and updateAttacks refreshes the attack fields for the side now to move.
        board.makeNullMove();
        board.keepHistoryRoom();
        board.updateAttacks();
    } else if (command.equals("divide") || command.equals("perft")) {
        // The depth defaults to 1 when no word follows; zero, a negative number or text that is
        // not a number does nothing.
        const long depth = numberOr(firstWord(arguments, nullptr), 1);
        if (depth <= 0) return;
        if (depth > MAX_COUNT_DEPTH) {
            std::printf("%s: depth %li is too deep, at most %i\n", command.c_str(), depth, MAX_COUNT_DEPTH);
            return;
        }
        Board& board = idleBoard();
        if (command.equals("divide")) {
            divide(board, static_cast<int>(depth));
            return;
        }
        const u32 start = currentMillis();
        const u64 t0 = ticks();
        const double count = static_cast<double>(perft(board, static_cast<int>(depth)));
        const u64 t1 = ticks();
        const double seconds = (currentMillis() - start) / 1000.0;
        char label[32];
        std::snprintf(label, sizeof(label), "perft %li", depth);
        // Both divisions are guarded: a run under a millisecond gives zero seconds, and a position
        // with no legal moves gives zero counted positions.
        std::printf("%-20s  %10.0f ops in %5.3f seconds  ops/ms=%7.0f,  ticks/op=%6.1f\n", label, count, seconds,
                    seconds > 0 ? count / (seconds * 1000.0) : count, count > 0 ? static_cast<double>(t1 - t0) / count : 0.0);
        board.updateAttacks();
    } else if (command.equals("m")) {
        consoleMoves(idleBoard());
    } else if (command.equals("md")) {
        const RefString w = firstWord(arguments, nullptr);
        if (!w.empty()) tc.setMaxDepth(static_cast<i32>(std::strtol(w.c_str(), nullptr, 10)));
        std::printf("maxdepth=%i\n", tc.maxDepth());
    } else if (command.equals("mn")) {
        const RefString w = firstWord(arguments, nullptr);
        if (!w.empty()) tc.setNodes(std::strtol(w.c_str(), nullptr, 10));
        std::printf("maxnodes=%i\n", static_cast<int>(tc.nodeLimit()));
    } else if (command.equals("mt")) {
        const RefString w = firstWord(arguments, nullptr);
        if (!w.empty()) {
            const long seconds = std::strtol(w.c_str(), nullptr, 10);
            // Seconds become milliseconds and are clamped so the result fits an i32: a negative
            // value gives 0, and anything over 2,000,000 seconds gives 2,000,000,000 ms. For
            // example, 5 gives 5000.
            tc.setMoveTime(static_cast<i32>(seconds < 0 ? 0 : seconds > 2000000 ? 2000000000 : seconds * 1000));
        }
        std::printf("maxtime=%3.2fs\n", tc.phaseTime(2) / 1000.0);
    } else {
        // The whole line is rebuilt so that a move pair, or a FEN with fields after its board, is
        // tested and passed as one text.
        RefString line = command;
        if (!arguments.empty()) {
            line.append(" ");
            line.append(arguments.c_str());
        }
        if (isMoveLine(line.c_str())) {
            Board& board = idleBoard();
            // Only the first word is parsed and played, even when the line holds two moves.
            const Move m = board.parseMove(command.c_str());
            if (!m) {
                std::printf("not a move: '%s'\n", command.c_str());
                return;
            }
            board.makeMove(m);
            board.keepHistoryRoom();
            board.updateAttacks();
            board.print(stdout, false);
        } else if (isFenWord(command.c_str())) {
            Board& board = idleBoard();
            // The full line goes to setFen, so the side, castling and other fields after the board
            // field are read too.
            board.setFen(line.c_str());
            board.print(stdout, false);
        } else {
            std::printf("unknown command: '%s'\n", command.c_str());
        }
    }
}

int lineLoop() {
    Uci& uci = Uci::instance();
    const bool terminal = isatty(STDIN_FILENO) != 0;
    // A terminal reads through the line editor, a pipe (a GUI) in blocks.
    PipeReader pipe;
    const HistoryFile history(HISTORY_FILE);
    for (const std::string& kept : history.load())
        if (!kept.empty()) add_history(kept.c_str());
    std::string line;
    for (;;) {
        if (terminal) {
            // In UCI mode no prompt is shown, so a GUI reading the output sees no prompt text.
            char* raw = readline(uci.uciMode() ? "" : "% ");
            if (!raw) return 0;
            line.assign(raw);
            std::free(raw);
        } else if (!pipe.next(line)) {
            return 0;
        }
        // Cuts the string at any NUL byte inside it, so its length matches what the c_str-based
        // parsing below sees.
        line.resize(std::strlen(line.c_str()));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) {
            // Outside UCI mode an empty line redraws the board; in UCI mode it is ignored.
            if (!uci.uciMode()) idleBoard().print(stdout, false);
            continue;
        }
        add_history(line.c_str());
        history.add(line);
        const size_t blank = line.find(' ');
        const RefString command =
            blank == std::string::npos ? RefString(line.c_str()) : RefString(line.c_str(), static_cast<u32>(blank));
        const RefString arguments = blank == std::string::npos ? RefString("") : RefString(line.c_str() + blank + 1);
        // dispatch returns false for a line the protocol front end does not handle, and only that
        // line reaches the console commands.
        if (!uci.dispatch(command, arguments)) consoleCommand(command, arguments);
    }
}

}  // namespace zelto
