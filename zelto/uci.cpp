/*
 * Speaks the UCI text protocol. dispatch maps a command word to a handler, handlers read their
 * arguments word by word through nextToken, and the search reports back through sendInfo,
 * currmove, pv and finished once uci() registers this object as its listener. status_ (idle,
 * position, searching, pondering), guarded by statusMutex_, together with bestmoveOwed_, decides
 * who sends each bestmove, so a ponder or infinite search that finishes holds its answer until
 * ponderhit or stop. Hash resizes and clears wait in pending fields until the worker is idle.
 */
#include "uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "log.h"
#include "search.h"
#include "timecontrol.h"
#include "tt.h"

namespace zelto {

const char* const START_POSITION = "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - -";
const char* const PROGRAM_NAME = "zelto";
const char* const PROGRAM_VERSION = "0.3a";
namespace {
const char* const AUTHOR = "the Zelto developers";
}  // namespace

// Writes four or five characters and returns a pointer to the terminating NUL, so callers can keep
// appending. Example: from file 4, rank 1 to file 4, rank 3 gives "e2e4". A zero move becomes
// "0000".
char* uciMoveText(Move move, char* buffer) {
    if (!move) {
        std::strcpy(buffer, "0000");
        return buffer + 4;
    }
    char* p = buffer;
    const int from = moveFrom(move), to = moveTo(move);
    *p++ = static_cast<char>('a' + fileOf(from));
    *p++ = static_cast<char>('1' + rankOf(from));
    *p++ = static_cast<char>('a' + fileOf(to));
    *p++ = static_cast<char>('1' + rankOf(to));
    if (movePromotion(move)) *p++ = moveLetters[movePromotion(move)];
    *p = 0;
    return p;
}

Uci& Uci::instance() {
    static Uci uci;
    return uci;
}

Uci::Uci() : out_(stdout) {}

// Sets and reads in one locked step, so exactly one caller sees each old status.
int Uci::swapStatus(int s) {
    std::lock_guard<std::mutex> lock(statusMutex_);
    const int old = status_;
    status_ = s;
    return old;
}

int Uci::status() {
    std::lock_guard<std::mutex> lock(statusMutex_);
    return status_;
}

void Uci::log(const char* text, const char* text2) {
    logInfo("%010u:%s%s\n", currentMillis(), text ? text : "?", text2 ? text2 : "");
    logFlush();
}

// Returns the word at argPos_ and then skips the blanks after it, so argPos_ always rests at the
// next word or at the end. At the end it returns an empty word.
RefString Uci::nextToken() {
    const char* text = args_.c_str();
    const u32 size = args_.size();
    if (argPos_ >= size) return RefString("");
    u32 end = argPos_;
    while (end < size && text[end] != ' ' && text[end] != '\t') ++end;
    RefString word(text + argPos_, end - argPos_);
    while (end < size && (text[end] == ' ' || text[end] == '\t')) ++end;
    argPos_ = end;
    return word;
}

// An empty command changes nothing and reports uciMode_. Otherwise the arguments become the token
// source, with leading blanks skipped, and true is returned only when a handler ran.
bool Uci::dispatch(const RefString& command, const RefString& arguments) {
    if (command.empty()) return uciMode_;
    if (uciMode_) {
        logInfo("%010u:%s%s\n", currentMillis(), command.c_str(), arguments.c_str());
        logFlush();
    }
    args_ = arguments;
    argPos_ = 0;
    while (argPos_ < args_.size() && (args_.c_str()[argPos_] == ' ' || args_.c_str()[argPos_] == '\t')) ++argPos_;
    struct Handler {
        const char* word;
        void (Uci::*run)();
    };
    static const Handler handlers[] = {
        {"uci", &Uci::uci},       {"position", &Uci::position},     {"go", &Uci::go},
        {"isready", &Uci::isready}, {"setoption", &Uci::setoption}, {"ucinewgame", &Uci::ucinewgame},
        {"ponderhit", &Uci::ponderhit}, {"stop", &Uci::stop},
    };
    // quit ends the process, so it is checked before the table.
    if (command.equals("quit")) quit();
    for (const Handler& h : handlers) {
        if (!command.equals(h.word)) continue;
        (this->*h.run)();
        out_.flush();
        logFlush();
        return true;
    }
    if (uciMode_) {
        std::fprintf(stderr, "unknown uci command: %s %s\n", command.c_str(), arguments.c_str());
        std::fflush(stderr);
    }
    return false;
}

// Registers the listener, opens the log, moves stderr into an appending error log and prints the
// identity and options. Setting uciMode_ afterwards turns on command logging and the warning for
// unknown commands.
void Uci::uci() {
    Search::instance().setListener(this);
    redirectLog();
    char name[64];
    std::snprintf(name, sizeof(name), "%s-%s-error.log", PROGRAM_NAME, PROGRAM_VERSION);
    // The error stream moves to the file only when the file can be opened, so a
    // read-only directory keeps the old one rather than losing both.
    if (FILE* log = std::fopen(name, "a")) {
        std::fflush(stderr);
        dup2(fileno(log), fileno(stderr));
        std::fclose(log);
    }
    char text[512];
    std::snprintf(text, sizeof(text),
                  "\nid name %s-%s\nid author %s\n"
                  "option name Hash    type spin  default 32 min 1 max 4096\n"
                  "option name Ponder  type check default false\n"
                  "option name SendPv  type check default true\n"
                  "option name UCI_Opponent    type string\n"
                  "option name UCI_EngineAbout type string default %s by %s\n"
                  "uciok\n",
                  PROGRAM_NAME, PROGRAM_VERSION, AUTHOR, PROGRAM_NAME, AUTHOR);
    out_.put(text);
    out_.flush();
    uciMode_ = true;
    log("<--uciok", nullptr);
}

// Example: counter 7 appends "/zelto-0007.log" to logDir_.
RefString Uci::logFileName(int counter) const {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "/%s-%04d.log", PROGRAM_NAME, counter);
    RefString name = logDir_;
    name.append(buf);
    return name;
}

// With no log directory, or one that cannot be made, logging goes nowhere. Otherwise the first
// unused number up to 9999 names the file.
void Uci::redirectLog() {
    if (logDir_.empty()) {
        logStream.store(nullptr);
        return;
    }
    if (!FileSystem::mkdir(logDir_.c_str(), 0755)) {
        std::fprintf(stderr, "could not create logdir: %s\n", logDir_.c_str());
        logStream.store(nullptr);
        return;
    }
    int counter = 0;
    while (FileSystem::exists(logFileName(counter).c_str()) && counter < 9999) ++counter;
    const RefString name = logFileName(counter);
    logInfo("redirecting output to %s, file=%s\n", FileSystem::getCwd(), name.c_str());
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) std::fprintf(stderr, "redirect failed!\n");
    logStream.store(f);
}

void Uci::isready() {
    out_.put("readyok\n");
    out_.flush();
    log("<--readyok", nullptr);
}

void Uci::ucinewgame() {
    // Forgetting the out-of-book marker lets the next go record it afresh.
    firstOutOfBookPly_ = 0;
    firstOutOfBookKey_ = 0;
    if (trace_) log("newgame!", nullptr);
}

void Uci::applyPendingTableChanges() {
    // A resize runs before a clear; when resize reallocates it already clears the table.
    if (pendingHashKb_) {
        Tt::instance().resize(pendingHashKb_);
        pendingHashKb_ = 0;
    }
    if (pendingClear_) {
        Tt::instance().clear();
        pendingClear_ = false;
    }
}

// The leading "name" is optional. Each value is one word, and for boolean options any word other
// than "true" means false.
void Uci::setoption() {
    RefString name = nextToken();
    if (name.equals("name")) name = nextToken();
    // The table belongs to the worker while it searches; changes wait for it.
    const int s = status();
    const bool busy = s == STATUS_SEARCHING || s == STATUS_PONDERING;
    auto boolValue = [this] {
        RefString w = nextToken();
        if (w.equals("value")) w = nextToken();
        return w.equals("true");
    };
    if (name.equals("Hash")) {
        nextToken();
        const RefString size = nextToken();
        // The word after Hash is skipped as "value". The size is kept between 1 and 4096 MB and
        // held in KB, so 64 becomes 65536. While a search runs it is applied by the next position
        // or go.
        long mb = size.empty() ? 32 : std::strtol(size.c_str(), nullptr, 10);
        if (mb < 1) mb = 1;
        if (mb > 4096) mb = 4096;
        logInfo("resizing hash to %uMb\n", static_cast<unsigned>(mb));
        pendingHashKb_ = static_cast<u32>(mb) * 1024;
        if (!busy) {
            Search::instance().waitIdle();
            applyPendingTableChanges();
        }
    } else if (name.equals("Clear")) {
        RefString w = nextToken();
        if (w.empty()) w = nextToken();
        if (w.equals("Hash")) {
            pendingClear_ = true;
            if (!busy) {
                Search::instance().waitIdle();
                applyPendingTableChanges();
            }
            log("tt cleared", nullptr);
        }
    } else if (name.equals("Ponder")) {
        const bool on = boolValue();
        TimeControl::instance().setPonder(on);
        logInfo("canponder=%u\n", on);
    } else if (name.equals("SendPv")) {
        const bool on = boolValue();
        sendpv_.store(on);
        logInfo("sendpv=%u\n", on);
    } else if (name.equals("OwnBook")) {
        usebook_ = boolValue();
        logInfo("usebook=%u\n", usebook_);
    } else if (name.equals("UCI_Opponent")) {
        nextToken();
        // Fields are read in the order title, elo, type, name, each as a single word.
        opponentTitle_ = nextToken();
        const RefString elo = nextToken();
        opponentElo_ = static_cast<i32>(std::strtol(elo.c_str(), nullptr, 10));
        opponentType_ = nextToken();
        opponentName_ = nextToken();
        logInfo("Opponent=%s %s, %s, elo=%i\n", opponentTitle_.c_str(), opponentName_.c_str(), opponentType_.c_str(),
                opponentElo_);
    } else {
        std::fprintf(stderr, "Option not supported: %s\n", name.c_str());
    }
}

void Uci::position() {
    const RefString first = nextToken();
    // Taking STATUS_POSITION first means a search that finishes now sends no bestmove of its own.
    // From idle, an answer still held from an earlier ponder or infinite search is sent before the
    // board changes.
    const int old = swapStatus(STATUS_POSITION);
    if (old == STATUS_SEARCHING || old == STATUS_PONDERING) {
        std::fprintf(stderr, "uci::position(): search still running? status=%i\n", old);
        Search::instance().stop();
    } else if (old == STATUS_POSITION) {
        logInfo("uci: 2x position?\n");
    } else {
        sendHeldBestmove(false);
    }
    Search& search = Search::instance();
    // The root board belongs to the worker until it is idle.
    search.waitIdle();
    applyPendingTableChanges();
    Board& board = search.rootBoard();
    RefString word;
    if (first.equals("startpos")) {
        hasPosition_ = board.setFen(START_POSITION) != 0;
        word = nextToken();
    } else if (first.equals("fen")) {
        RefString fen("");
        for (word = nextToken(); !word.empty() && !word.equals("moves"); word = nextToken()) {
            fen.append(word.c_str());
            fen.append(" ");
        }
        // A refused FEN leaves the old board in place; it must not be searched
        // as if the GUI had sent it, and no moves are played on it.
        hasPosition_ = board.setFen(fen.c_str()) != 0;
    } else {
        // An unknown first word returns with the status at POSITION and the board unchanged.
        return;
    }
    if (hasPosition_ && word.equals("moves")) {
        bool seen = false;
        for (word = nextToken(); !word.empty(); word = nextToken()) {
            // Words starting with '.' are skipped. The first move that fails to parse stops the
            // rest of the list.
            if (word.c_str()[0] == '.') {
                logInfo("SKIP continuation move: %s\n", word.c_str());
                continue;
            }
            const Move m = board.parseMove(word.c_str());
            if (!m) {
                std::fprintf(stderr, "WARNING invalid move from GUI: %s\n", word.c_str());
                break;
            }
            board.makeMove(m);
            board.keepHistoryRoom();
            if (board.key == firstOutOfBookKey_) seen = true;
        }
        // If the recorded out-of-book position is not reached by this move list, it belongs to
        // another game, and the marker is reset.
        if (firstOutOfBookPly_ && !seen) ucinewgame();
        board.updateAttacks();
    }
    board.print(logStream.load(), false);
}

void Uci::go() {
    Search& search = Search::instance();
    Board& board = search.rootBoard();
    {
        const int s = status();
        if (s == STATUS_SEARCHING || s == STATUS_PONDERING) {
            // A search is still running: it ends as by "stop", with its own
            // bestmove (a ponder search's too), before the new one starts.
            std::fprintf(stderr, "Expected current status==POSITION, got %i\n", s);
            stop();
        } else if (s == STATUS_IDLE) {
            sendHeldBestmove(false);
        }
    }
    search.waitIdle();
    applyPendingTableChanges();
    if (!firstOutOfBookPly_) {
        // The first go of a game records the ply after the root and its key.
        firstOutOfBookPly_ = static_cast<u32>(board.ply) + 1;
        firstOutOfBookKey_ = board.key;
        logInfo("Uci:First search out of book is at %u ply\n", firstOutOfBookPly_);
    }
    long wtime = -1, btime = -1, winc = 0, binc = 0, depth = 0, nodes = 0, movetime = -1, movestogo = 0;
    bool infinite = false, ponder = false;
    while (argPos_ < args_.size()) {
        const RefString w = nextToken();
        auto number = [this](long& target) {
            const RefString v = nextToken();
            if (!v.empty()) target = std::strtol(v.c_str(), nullptr, 10);
        };
        if (w.equals("wtime")) number(wtime);
        else if (w.equals("btime")) number(btime);
        else if (w.equals("winc")) number(winc);
        else if (w.equals("binc")) number(binc);
        else if (w.equals("depth")) number(depth);
        else if (w.equals("nodes")) number(nodes);
        else if (w.equals("movetime")) {
            number(movetime);
            // A fixed move time is treated as one move to go.
            movestogo = 1;
        } else if (w.equals("movestogo")) number(movestogo);
        else if (w.equals("infinite")) infinite = true;
        else if (w.equals("ponder")) {
            logInfo("START pondering\n");
            infinite = true;
            ponder = true;
        }
    }
    // Clamped to plus or minus two billion, so the narrowing to i32 cannot wrap.
    auto clampInt = [](long v) { return static_cast<i32>(v < -2000000000L ? -2000000000L : v > 2000000000L ? 2000000000L : v); };
    const int old = [&] {
        std::lock_guard<std::mutex> lock(statusMutex_);
        const int o = status_;
        // Status, the owed bestmove and the infinite flag change under one lock, so finished sees
        // them together.
        status_ = ponder ? STATUS_PONDERING : STATUS_SEARCHING;
        bestmoveOwed_ = true;
        infiniteGo_ = infinite && !ponder;  // a ponder search is held by its status
        return o;
    }();
    if (old != STATUS_POSITION) std::fprintf(stderr, "Expected current status==POSITION, got %i\n", old);
    TimeControl& tc = TimeControl::instance();
    tc.restart();
    tc.setInfinite(infinite);
    tc.setNodes(nodes < 0 ? 0 : nodes);
    tc.setReserve(0);
    tc.setMaxDepth(depth < 0 ? 0 : depth > 120 ? 120 : static_cast<i32>(depth));
    if (firstOutOfBookPly_ && firstOutOfBookPly_ - 1 <= static_cast<u32>(board.ply)) {
        // Example: marker 21 and root ply 24 give (24-21+1)/2+1 = 3. Roots at ply 20 or 21 give 1,
        // the only value for which allocate doubles the budget.
        const int n = (board.ply - static_cast<int>(firstOutOfBookPly_) + 1) / 2 + 1;
        logInfo("out of book=%i\n", n);
        tc.setOutOfBook(n);
    }
    const long clock = board.sideToMove == WHITE ? wtime : btime;
    const long inc = board.sideToMove == WHITE ? winc : binc;
    // Limits are chosen in order: a fixed move time, then the clock of the side to move with its
    // reserve, then a node total spread over movestogo.
    if (movetime >= 0) {
        logInfo("got hard moves/millis=%i/%i\n", static_cast<int>(movestogo), static_cast<int>(movetime));
        tc.setMovesToGo(clampInt(movestogo));
        tc.setMoveTime(clampInt(movetime));
    } else if (clock >= 0) {
        logInfo("got wb moves/millis=%i/%i\n", static_cast<int>(movestogo), static_cast<int>(clock));
        tc.setReserve(timeReserve_);
        tc.allocate(clampInt(movestogo < 0 ? 0 : movestogo), clampInt(clock), clampInt(inc < 0 ? 0 : inc));
    } else if (movestogo > 0 && nodes != 0) {
        tc.setMovesToGo(clampInt(movestogo));
        tc.allocateNodes();
    }
    if (depth == 0 && nodes == 0 && !infinite && movetime < 0 && clock < 0)
        std::fprintf(stderr, "go(): no time/depth/node limit\n");
    logInfo("Nominal search time is %3.2f seconds, infinite=%i, nodes=%i\n", tc.phaseTime(2) / 1000.0, infinite,
            static_cast<int>(nodes));
    // Fresh pv throttling state for this search.
    nextPvTime_ = 0;
    held_ = false;
    lastPvDepth_ = lastPvScore_ = 0;
    lastPvMove_ = 0;
    search.start(hasPosition_);
}

void Uci::sendHeldBestmove(bool withPonder) {
    bool owed;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        // Taking and clearing the flag under the lock means each go's bestmove goes out at most
        // once.
        owed = bestmoveOwed_;
        bestmoveOwed_ = false;
    }
    Search& search = Search::instance();
    if (owed) sendBestmove(search.bestMove(), withPonder ? search.ponderMove() : 0);
}

void Uci::ponderhit() {
    const int old = swapStatus(STATUS_SEARCHING);
    Search& search = Search::instance();
    switch (old) {
        // The ponder search already ended and held its answer; the status goes back to idle and
        // the answer is sent with its ponder move.
        case STATUS_IDLE:
            logInfo("Uci:ponderhit(): already finished\n");
            swapStatus(STATUS_IDLE);
            sendHeldBestmove(true);
            break;
        case STATUS_POSITION:
            std::fprintf(stderr, "uci:: ponderhit without preceeding go(): send bestmove 0000\n");
            swapStatus(STATUS_POSITION);
            // There was no go to answer, so "bestmove 0000" is sent.
            sendBestmove(0, 0);
            break;
        case STATUS_SEARCHING:
            std::fprintf(stderr, "uci::ponderhit status==SEARCHING, ponderhit ignored\n");
            break;
        case STATUS_PONDERING:
            search.ponderhit();
            break;
        default:
            std::fprintf(stderr, "uci::ponderhit unknown status==%i, ponderhit ignored\n", old);
    }
}

// The status becomes idle first, so finished, called when the stopped search ends, sends the owed
// bestmove itself.
void Uci::stop() {
    const int old = swapStatus(STATUS_IDLE);
    switch (old) {
        case STATUS_IDLE:
            // A finished ponder or infinite search is waiting for this stop to release its answer.
            sendHeldBestmove(false);
            break;
        case STATUS_POSITION:
            std::fprintf(stderr, "uci:: stop without preceeding go?\n");
            sendBestmove(0, 0);
            break;
        default:
            logInfo("uci:stop() START\n");
            Search::instance().stop();
            logInfo("uci:stop() END\n");
    }
}

void Uci::quit() {
    out_.flush();
    logInfo("exit()!\n");
    logFlush();
    Search::instance().shutdown();
    std::exit(0);
}

void Uci::markOutOfBook() {
    // Only the first call per game sets the marker.
    if (firstOutOfBookPly_) return;
    const Board& board = Search::instance().rootBoard();
    firstOutOfBookPly_ = static_cast<u32>(board.ply) + 1;
    firstOutOfBookKey_ = board.key;
}

int Uci::appendStats(char* out, int room, u32 elapsed) const {
    const SearchThread& w = Search::instance().worker();
    const double nodes = static_cast<double>(w.stats.total());
    int n = std::snprintf(out, room, " time %i nodes %0.0f", static_cast<int>(elapsed), nodes);
    // nps is printed only after 100 ms, when the rate is meaningful.
    if (elapsed > 99 && n < room)
        n += std::snprintf(out + n, room - n, " nps %u", static_cast<unsigned>(nodes * 1000.0 / elapsed));
    const u32 entries = Tt::instance().entries();
    const double used = static_cast<double>(w.stats.ttNewSlots) - static_cast<double>(w.stats.ttDisplaced);
    // Example: 65536 entries and 32768 slots in use give 500 per mille; the value is capped at
    // 1000.
    unsigned full = entries ? static_cast<unsigned>(used / entries * 1000.0) : 0;
    if (full > 1000) full = 1000;
    if (n < room) n += std::snprintf(out + n, room - n, " hashfull %u", full);
    // snprintf reports the length it wanted, so the count is capped at room-1 to keep callers
    // inside the buffer.
    return n < room ? n : room - 1;
}

void Uci::sendInfo(int depth, int score, const Move* variation) {
    char line[2048];
    const SearchThread& w = Search::instance().worker();
    int n = std::snprintf(line, sizeof(line), "info depth %u seldepth %u", static_cast<unsigned>(depth),
                          static_cast<unsigned>(w.stats.maxPly));
    // Example: 29999 prints "mate 1", and -29998 prints "mate -1".
    if (score >= 29001) n += std::snprintf(line + n, sizeof(line) - n, " score mate %i", (30001 - score) / 2);
    else if (score < -29000) n += std::snprintf(line + n, sizeof(line) - n, " score mate -%i", (score + 30000) / 2);
    else n += std::snprintf(line + n, sizeof(line) - n, " score cp %i", score);
    n += appendStats(line + n, static_cast<int>(sizeof(line)) - n, TimeControl::instance().elapsed());
    if (variation && variation[0]) {
        n += std::snprintf(line + n, sizeof(line) - n, " pv");
        // A move is appended only while at least 12 bytes remain, enough for a space, five
        // characters, the newline and the NUL.
        for (int i = 0; variation[i] && static_cast<int>(sizeof(line)) - n >= 12; ++i) {
            line[n++] = ' ';
            n = static_cast<int>(uciMoveText(variation[i], line + n) - line);
        }
    }
    line[n++] = '\n';
    line[n] = 0;
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void Uci::sendBestmove(Move move, Move ponder) {
    char line[64];
    char* p = line + std::snprintf(line, sizeof(line), "bestmove ");
    p = uciMoveText(move, p);
    if (ponder) {
        p += std::snprintf(p, 16, " ponder ");
        p = uciMoveText(ponder, p);
    }
    *p++ = '\n';
    *p = 0;
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (!move) std::fprintf(stderr, "No move generated! bm=%x\n", 0u);
}

void Uci::currmove(int depth, int index, Move move) {
    if (!sendpv_.load()) return;
    const u32 elapsed = TimeControl::instance().elapsed();
    // Lines go out at most once per 100 ms. The first move of an iteration skips the wait unless
    // the pv is being held.
    if (index == 0 ? (held_ && elapsed < nextPvTime_) : elapsed < nextPvTime_) return;
    nextPvTime_ = elapsed + 100;
    char line[256];
    int n = std::snprintf(line, sizeof(line), "info depth %u currmovenumber %u currmove ", static_cast<unsigned>(depth),
                          static_cast<unsigned>(index + 1));
    n = static_cast<int>(uciMoveText(move, line + n) - line);
    // Two bytes stay free for the newline and the NUL.
    n += appendStats(line + n, static_cast<int>(sizeof(line)) - n - 2, elapsed);
    line[n++] = '\n';
    line[n] = 0;
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void Uci::pv(int depth, int score, Move first) {
    if (!sendpv_.load()) return;
    // A line is held when score and move match the last change and the depth is at least 9 past
    // it. Example: a change at depth 5 holds repeats from depth 14, and those print only when the
    // 100 ms timer allows.
    held_ = score == lastPvScore_ && first == lastPvMove_ && depth >= lastPvDepth_ + 9;
    const u32 elapsed = TimeControl::instance().elapsed();
    if (!(held_ && elapsed < nextPvTime_)) sendInfo(depth, score, Search::instance().variation());
    // The last values change only when score or move do, so lastPvDepth_ stays at the depth where
    // the current line began.
    if (score != lastPvScore_ || first != lastPvMove_) {
        lastPvDepth_ = depth;
        lastPvScore_ = score;
        lastPvMove_ = first;
    }
}

void Uci::finished(int depth, int score, Move best) {
    // A closing info line, without a pv, is always sent.
    sendInfo(depth, score, nullptr);
    bool send = false;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        const int old = status_;
        status_ = STATUS_IDLE;
        // A ponder or infinite search keeps bestmoveOwed_ set, so a later ponderhit or stop sends
        // it through sendHeldBestmove.
        if (old == STATUS_PONDERING) {
            logInfo("Uci:finish() delay sending bestmove, status is still 'pondering'\n");
        } else if (old == STATUS_SEARCHING && infiniteGo_) {
            // An infinite search answers only when asked to ("stop").
            logInfo("Uci:finish() delay sending bestmove, the search is infinite\n");
        } else {
            send = bestmoveOwed_;
            bestmoveOwed_ = false;
        }
    }
    if (send) sendBestmove(best, Search::instance().ponderMove());
}

}  // namespace zelto
