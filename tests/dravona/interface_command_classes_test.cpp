// Every one-line command of the xboard, console and UCI tables sent again and
// again while the engine thinks, ponders, analyses and has just moved, as a
// hasty GUI or a user at the console might. The engine must stay up, play
// only moves that are legal in the game as the GUI keeps it, and (in the
// ThreadSanitizer stage) show no race. Then what a GUI sends right after
// "bestmove" must not be lost.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_board.h"
#include "interface_session.h"
#include "tb_probe_check.h"

namespace dravona::test {
namespace {

using Clock = std::chrono::steady_clock;

bool starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

// The words of a thinking line after its numbers: in xboard the four
// numbers, in UCI an "info depth" line's "pv". Nothing for any other line.
std::optional<std::string> thinking_words(const std::string& l, bool uci) {
    static const std::regex xboard_head(R"(^ *\d+ +-?\d+ +\d+ +\d+ )");
    if (uci) {
        const auto pv = l.find(" pv ");
        if (!starts(l, "info depth ") || pv == std::string::npos) return std::nullopt;
        return l.substr(pv + 4);
    }
    std::smatch head;
    if (!std::regex_search(l, head, xboard_head)) return std::nullopt;
    const std::string tail = head.suffix();
    if (starts(tail, "(")) return std::nullopt;   // a book line: the moves the book offers
    return tail;
}

// A thinking line holds only the words of a line of play: moves (SAN with
// move numbers in xboard, coordinates in UCI), the marks where a line ends
// ("[TT]", "<NULL>", "*"), a mate text, a bound mark and the tablebase hits.
// Any other word is a line of the other thread that landed inside it.
// Returns the first such word, or nothing.
std::optional<std::string> foreign_word(const std::string& words, bool uci) {
    static const std::regex xboard_word(
        R"(^((\d+\.)?(O-O(-O)?|[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=?[QRBN])?)[+#]?|\[.*\]|<.*>|\*|[+-]Mate_\d+|:-[()]|tb=\d+)$)");
    static const std::regex uci_word(R"(^[a-h][1-8][a-h][1-8][qrbn]?$)");
    std::istringstream in(words);
    for (std::string w; in >> w;)
        if (!std::regex_match(w, uci ? uci_word : xboard_word)) return w;
    return std::nullopt;
}

// Positions the games start from: a middle game and a rook ending that the
// three-man tables hold.
const char* const MIDDLE_GAME = "r1bqk2r/pp2bppp/2nppn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 0 8";
const char* const ROOK_ENDING = "8/8/8/4k3/8/8/R7/4K3 w - - 0 1";

// The xboard and console commands that leave the game and the engine's side
// alone; sent while the engine works, and all at once right after it moved.
// Left out: "pause" (it holds the input until "resume"), "analyze" (its own
// loop, driven below), "uci" and "fritz" (they leave the dialect for good),
// "quit", and the tools whose work is measured in minutes or gigabytes when
// the engine is idle ("tbgen 3", "_parfit", "_evalfens", "_pardev").
std::vector<std::string> xboard_quiet_rows(const std::string& tables) {
    return {
        "xboard", "protover 2", "accepted ics", "rejected san", "ping 0", "name Tester", "random",
        "post", "nopost", "post", "hint", "bk", "time 1500", "otim 1500", "nps 40000", "nps 0",
        "hard", "memory 16", "option Resign=0", "egtpath dravona " + tables,
        "usermove e2e2", "zzz", "help", "help see",
        "adjudicate 1-0", "learnf no-such-file", "display", "d", "bookpgn 10 none.pgn none.bin",
        "bookpgnwb 10 none.pgn none.pgn none.bin", "epdtest no-such-file", "evaltest no-such-file",
        "perft 1", "perftdiv 1", "book off", "log on", "log off", "nowait", "script no-such-file",
        "clearbrain", "clearlearn", "score", "items", "hinfo", "hashp 12", "hasha 16", "hashl 12",
        "fen", "see e5", "see Nf3", "see e4", "tb", "cores", "cores 2", "cores 1", "tbgen 6", "tbval 6",
        "tbvali kqkq", "tbtest 6", "tbuse on", "tbuse off", "tbuse on", "kibitz off", "transp on",
        "testbail 2", "exclude none", "include all", "exclude e2e4", "include e2e4", "exclude none",
        "traceroot off", "enddups none.pgn a.pgn b.pgn 1", "screenwidth 80", "smpwidth 1",
        "smpdepth 4", "bookpopmin 1", "stats", "set no_such_parameter 1", "_hidden",
        "_hiddenepd no-such-file", "_parsave params.txt", "_parload params.txt", "_damping 4",
    };
}

// Commands of the analysis loop; every other word is read as a move there.
const std::vector<std::string> ANALYSIS_ROWS = {
    ".", "hint", "bk", "d", "display", "usermove e2e2", "tb", "see e5", "zzz", "help",
};

// UCI commands that leave the game alone. "uci" ends a search without a
// bestmove and "position"/"go" start games of their own: the driver sends
// those itself.
const std::vector<std::string> UCI_QUIET_ROWS = {
    "d", "isready", "ucinewgame", "setoption name Cores value 2", "setoption name Cores value 1",
    "setoption name Hash value 8", "setoption name Ponder value true", "ponderhit", "debug on", "zzz",
    "help",
};

// Drives one engine: sends the rows of a table in turn, reads everything it
// answers, keeps the game as the GUI sees it, and checks every move the
// engine plays against it.
class Driver {
public:
    Driver(EngineProcess& e, bool uci) : e_(e), uci_(uci) {}

    // In the analysis loop nothing answers "ping": an unknown word, which
    // it reports, serves instead.
    bool analysing = false;

    std::vector<std::string> rows;
    std::unique_ptr<GameBoard> board;
    int moves_played = 0;     // by the engine, checked
    bool game_over = false;   // a result line arrived
    std::string hint;         // the last "Hint:" answer, as coordinates
    int answers = 0;          // "bestmove", "move" and result lines seen
    std::string answer_line;  // the last of them
    std::string before_answer;   // the line that came before it
    int thinking_lines = 0;
    int broken_thinking_lines = 0;   // with a word of another line inside

    // Sends the next row; a sync line every few rows keeps the unread input
    // short, so that a slow (sanitized) engine is never far behind.
    void send_row() {
        send(rows[next_++ % rows.size()]);
        if (++since_sync_ >= 12) sync(false);
    }
    void send(const std::string& line) {
        e_.send(line);
        if (line == "isready") ++readies_sent_;
        remember(">> " + line);
    }

    // Reads for a while without sending.
    void pump(std::chrono::milliseconds ms) {
        e_.waitLine([&](const std::string& l) { return handle(l), false; }, ms);
    }
    // Sends rows until the predicate holds on a line (or the time is out).
    bool rows_until(const std::function<bool(const std::string&)>& pred, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && alive()) {
            send_row();
            if (e_.waitLine([&](const std::string& l) { return handle(l), pred(l); }, 2ms)) return true;
        }
        return false;
    }
    // Rows for a while.
    void rows_for(std::chrono::milliseconds span) {
        rows_until([](const std::string&) { return false; }, span);
    }
    // Every row once.
    void all_rows() {
        for (std::size_t i = 0; i < rows.size(); ++i) send_row();
    }
    // Waits until the engine has read everything sent so far.
    void sync(bool wait = true) {
        since_sync_ = 0;
        ++syncs_sent_;
        const std::string n = std::to_string(syncs_sent_);
        send(uci_ ? "isready" : analysing ? "sync" + n : "ping " + n);
        // At most two syncs unanswered: the engine is never far behind.
        const int behind = wait ? 0 : 2;
        const auto end = Clock::now() + kWait;
        const auto behind_by = [&] { return uci_ ? readies_sent_ - readies_seen_ : syncs_sent_ - syncs_seen_; };
        while (behind_by() > behind && Clock::now() < end && alive()) pump(5ms);
        if (alive()) {
            EXPECT_LE(behind_by(), behind) << "the engine stopped answering";
        }
    }
    bool alive() { return !e_.waitExit(0ms).has_value(); }

    // A run lasts a few seconds and until it has seen enough: a loaded
    // machine makes the engine slow, so the run ends by what it has seen,
    // never by the wall clock (each step has a wait of its own, and a run
    // stops at a step that found no answer).
    bool go_on(Clock::time_point soft_end, bool enough) {
        return alive() && (Clock::now() < soft_end || !enough);
    }

    // Sends the test's own move, and keeps the lines that follow it for the
    // report: the last lines alone may no longer reach back to it.
    void send_move(const std::string& move) {
        after_move_.clear();
        move_sent_ = true;
        send("usermove " + move);
    }

    std::string recent() const {
        std::string seen;
        if (move_sent_) {
            seen += "  after the last move sent:\n";
            for (const std::string& r : after_move_) seen += "  | " + r + "\n";
            seen += "  the last lines:\n";
        }
        for (const std::string& r : recent_) seen += "  | " + r + "\n";
        return seen;
    }

private:
    // The last lines each way, for the report of a wrong move.
    void remember(const std::string& l) {
        recent_.push_back(l);
        if (recent_.size() > 400) recent_.erase(recent_.begin());
        if (move_sent_ && after_move_.size() < 300) after_move_.push_back(l);
    }
    // Every line goes out whole: no answer lands inside another line, no
    // reply inside a thinking line, and a board display is not split by
    // lines of the other thread.
    void check_whole(const std::string& l) {
        if (const auto words = thinking_words(l, uci_)) {
            ++thinking_lines;
            if (const auto word = foreign_word(*words, uci_)) {
                ADD_FAILURE() << "\"" << *word << "\" inside a thinking line: " << l;
                ++broken_thinking_lines;
            }
        }
        for (const char* word : {"bestmove ", "readyok", "pong "}) {
            const auto at = l.find(word);
            if (at != std::string::npos && at > 0) ADD_FAILURE() << "\"" << word << "\" inside a line: " << l;
        }
        if (starts(l, "+---")) {
            in_board_ = !in_board_;
        } else if (in_board_ && !starts(l, "|")) {
            ADD_FAILURE() << "a line inside the board display: " << l << "\n" << recent();
            in_board_ = false;
        }
    }
    void count_answer(const std::string& l) {
        const bool result = starts(l, "1-0 {") || starts(l, "0-1 {") || starts(l, "1/2-1/2 {");
        const bool answer = uci_ ? starts(l, "bestmove ") : starts(l, "move ") || result;
        if (answer && l.find("adjudication by user") == std::string::npos) {
            ++answers;
            before_answer = last_received_;
            answer_line = l;
        }
        last_received_ = l;
    }
    void handle(const std::string& l) {
        remember(l);
        check_whole(l);
        count_answer(l);
        // The numbered answers to the syncs ("ping 0" of the rows is none).
        for (const std::string prefix : {"pong ", "Error (unknown command): sync"}) {
            if (starts(l, prefix)) {
                syncs_seen_ = std::max(syncs_seen_, std::atoi(l.c_str() + prefix.size()));
                return;
            }
        }
        if (l == "readyok") {
            ++readies_seen_;
            return;
        }
        if (starts(l, "Hint: ") && board) {
            hint = l.substr(6);
            return;
        }
        const bool result = starts(l, "1-0 {") || starts(l, "0-1 {") || starts(l, "1/2-1/2 {");
        if (result && l.find("adjudication by user") == std::string::npos) {
            game_over = true;
            return;
        }
        std::string move;
        if (!uci_ && starts(l, "move ")) move = l.substr(5);
        if (uci_ && starts(l, "bestmove ")) move = first_word(l.substr(9));
        if (move.empty() || !board) return;
        if (move == "0000") {
            EXPECT_TRUE(board->legal().empty()) << "no move in a position with legal moves";
            return;
        }
        if (!board->legal().count(move)) {
            ADD_FAILURE() << "illegal move " << move << " after " << board->plies() << " plies\n" << recent();
            return;
        }
        board->play(move);
        ++moves_played;
    }

    EngineProcess& e_;
    bool uci_;
    std::size_t next_ = 0;
    int since_sync_ = 0;
    int syncs_sent_ = 0;
    int syncs_seen_ = 0;
    int readies_sent_ = 0;
    int readies_seen_ = 0;
    std::vector<std::string> recent_;
    std::vector<std::string> after_move_;
    bool move_sent_ = false;
    bool in_board_ = false;
    std::string last_received_;
};

class DravonaCommandClasses : public DravonaProcess {
protected:
    void SetUp() override {
        if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet";
    }
    EngineProcess& start_xboard() {
        EngineProcess& e = start();
        e.send("xboard");
        answer(e, "protover 2");
        return e;
    }
    void expect_alive(EngineProcess& e) {
        EXPECT_FALSE(e.waitExit(0ms).has_value()) << "the engine died";
        for (const std::string& l : e.transcript(Stream::Err)) EXPECT_EQ(l.find("fatal"), std::string::npos) << l;
    }
    static std::string tables() {
        SolvedFiles& f = SolvedFiles::get();
        f.add("krk");
        return f.dir.path;
    }
};

// The engine plays both sides ("go" and "force" in turn) on a short depth, so
// that it starts, thinks, moves and is stopped many times while the rows
// arrive; the rook ending makes "tb" walk the moves of the game position.
TEST_F(DravonaCommandClasses, XboardRowsWhileTheEngineThinksAndHasJustMoved) {
    const std::string tb = tables();
    EngineProcess& e = start_xboard();
    Driver d(e, false);
    d.rows = xboard_quiet_rows(tb);
    answer(e, "egtpath dravona " + tb);
    const char* const starts_from[] = {ROOK_ENDING, MIDDLE_GAME};
    const auto end = Clock::now() + 4s;
    bool stalled = false;
    for (int game = 0; !stalled && d.go_on(end, game >= 2 && d.moves_played > 6); ++game) {
        const char* fen = starts_from[game % 2];
        d.send("force");
        d.send(std::string("setboard ") + fen);
        d.send("sd 3");
        d.sync();
        d.board = std::make_unique<GameBoard>(fen);
        d.game_over = false;
        const int at_start = d.moves_played;
        for (int ply = 0; ply < 12 && !d.game_over && d.go_on(end, d.moves_played > 6); ++ply) {
            const int before = d.moves_played;
            d.send("go");
            stalled = !d.rows_until([&](const std::string&) { return d.moves_played > before || d.game_over; }, 20s);
            if (stalled) break;
            d.all_rows();   // the engine has just moved
            d.send("force");
            d.sync();
            if (d.board->draw() || d.board->legal().empty()) break;
        }
        stalled = stalled || d.moves_played == at_start;   // a game without a move
    }
    d.sync();
    EXPECT_GT(d.moves_played, 6) << d.recent();
    expect_alive(e);
    quit(e);
}

// Pondering on the expected reply, the reply played (a hit: the ponder search
// becomes the next move) or another one (a miss), with the rows arriving all
// the while.
TEST_F(DravonaCommandClasses, XboardRowsWhileTheEnginePondersAndAfterAHit) {
    EngineProcess& e = start_xboard();
    Driver d(e, false);
    // Rows that end a ponder search (they need the tables or parameters it
    // reads) are sent in the other tests: here the search is to live on.
    for (const std::string& r : xboard_quiet_rows("/no/such/folder")) {
        const std::string w = first_word(r);
        if (w != "learnf" && w != "set" && w != "bookpgn" && w != "bookpgnwb") d.rows.push_back(r);
    }
    d.send("new");
    d.send("hard");
    d.send("level 0 0:20 0");
    d.send("force");
    d.send(std::string("setboard ") + MIDDLE_GAME);
    d.board = std::make_unique<GameBoard>(MIDDLE_GAME);
    d.send("go");   // the engine plays White
    int hits = 0;
    const auto end = Clock::now() + 5s;
    for (int cycle = 0; !d.game_over && d.go_on(end, cycle >= 4); ++cycle) {
        const int before = d.moves_played;
        if (!d.rows_until([&](const std::string&) { return d.moves_played > before || d.game_over; }, 30s)) break;
        if (d.game_over || d.board->legal().empty() || d.board->draw()) break;
        // It ponders now: ask for its expected reply, which comes before the
        // answer to the sync however slowly the engine reads, then let the
        // rows go on.
        d.hint.clear();
        d.send("hint");
        d.sync();
        d.rows_for(60ms);
        std::string reply = *d.board->legal().begin();
        const std::string expected = hint_coordinates(d.hint, d.board->white_to_move());
        if (cycle % 3 != 2 && d.board->legal().count(expected)) {
            reply = expected;
            ++hits;
        }
        d.send("time 1500");
        d.send("otim 1500");
        d.send_move(reply);
        d.board->play(reply);
    }
    d.sync();
    EXPECT_GE(d.moves_played, 4) << d.recent();
    EXPECT_GT(hits, 0) << d.recent();
    expect_alive(e);
    quit(e);
}

// The analysis loop: its own commands and every other word (read as a move)
// while the search runs, new positions by moves, "undo", "new" and
// "setboard", then the xboard rows once the loop has been left.
TEST_F(DravonaCommandClasses, AnalysisRowsWhileTheEngineAnalyses) {
    EngineProcess& e = start_xboard();
    Driver d(e, false);
    d.rows = ANALYSIS_ROWS;
    d.analysing = true;
    for (const std::string& r : xboard_quiet_rows("/no/such/folder")) d.rows.push_back(r);
    d.send("new");
    d.send("force");
    d.send(std::string("setboard ") + MIDDLE_GAME);
    d.send("post");
    d.send("analyze");
    const std::vector<std::string> steps = {"usermove e4e5", "undo", "d4f5", "new", "e2e4",
                                            std::string("setboard ") + MIDDLE_GAME, "bk"};
    for (int round = 0; round < 2; ++round)
        for (const std::string& s : steps) {
            d.send(s);
            d.rows_for(250ms);
        }
    d.send("exit");
    d.analysing = false;
    d.sync();
    expect_alive(e);
    quit(e);
}

// UCI: a search on the clock, a ponder search ended by "ponderhit" or
// "stop", and an infinite one ended by "stop", each with the rows arriving,
// and the rows again right after each bestmove. The game goes on from the
// moves played.
TEST_F(DravonaCommandClasses, UciRowsWhileTheEngineThinksPondersAndAnalyses) {
    EngineProcess& e = start_uci();
    Driver d(e, true);
    d.rows = UCI_QUIET_ROWS;
    d.board = std::make_unique<GameBoard>();
    d.sync();
    const auto end = Clock::now() + 5s;
    for (int cycle = 0; d.go_on(end, cycle >= 6); ++cycle) {
        if (d.board->legal().empty() || d.board->draw() || d.board->plies() > 60) {
            d.board = std::make_unique<GameBoard>();
            d.send("ucinewgame");
        }
        const int before = d.moves_played;
        const auto moved = [&](const std::string&) { return d.moves_played > before; };
        d.send(d.board->position_command());
        switch (cycle % 3) {
        case 0:
            d.send("go wtime 3000 btime 3000");
            break;
        case 1:
            d.send("go ponder wtime 3000 btime 3000");
            d.rows_for(150ms);
            d.send(cycle % 2 ? "ponderhit" : "stop");
            break;
        default:
            d.send("go infinite");
            d.rows_for(150ms);
            d.send("stop");
            break;
        }
        if (!d.rows_until(moved, 30s)) break;
        d.all_rows();   // the engine has just moved
        d.sync();
    }
    d.sync();
    EXPECT_GE(d.moves_played, 6);
    expect_alive(e);
    quit(e);
}

}  // namespace
}  // namespace dravona::test

namespace dravona::test {
namespace {

// "include" refused during a search leaves the lists it found: the next
// search of the position still looks at the one move included.
TEST_F(DravonaCommandClasses, RefusedIncludeKeepsTheRootLists) {
    EngineProcess& e = start_xboard();
    e.send("new");
    e.send("force");
    answer(e, "include a2a3");
    e.send("sd 30");
    e.send("go");
    ASSERT_TRUE(e.waitLine([](const std::string& l) { return l.size() > 3 && std::isdigit(static_cast<unsigned char>(l[1])); },
                           kWait));
    const std::vector<std::string> refused = answer(e, "include all");
    EXPECT_NE(std::find(refused.begin(), refused.end(), "Error (Invalid parameter): "), refused.end());
    e.send("?");
    ASSERT_TRUE(e.waitExact("move a2a3", kWait));
    e.send("force");
    e.send("undo");
    e.send("sd 3");
    e.send("go");
    const auto move = e.waitPrefix("move ", kWait);
    ASSERT_TRUE(move);
    EXPECT_EQ(*move, "move a2a3");
    quit(e);
}

// The node count of the last "info depth" line before "bestmove".
long long searched_nodes(const std::vector<std::string>& lines) {
    long long nodes = -1;
    for (const std::string& l : lines) {
        const auto at = l.find(" nodes ");
        if (starts(l, "info depth") && at != std::string::npos) nodes = std::atoll(l.c_str() + at + 7);
    }
    return nodes;
}

// A GUI sends its next commands the moment "bestmove" arrives, while the
// engine thread may still be finishing. An option set then ("Mute_plies":
// whether the next search reports its lines at all) must hold for the next
// search.
TEST_F(DravonaCommandClasses, OptionSentRightAfterBestmoveHolds) {
    EngineProcess& e = start_uci();
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    int lost = 0;
    // The window is short: many short searches give it many chances.
    const int rounds = 150;
    e.send("position startpos");
    e.send("go depth 1");
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait));
        const bool mute = i % 2 == 0;
        e.send(std::string("setoption name Mute_plies value ") + (mute ? "64" : "1"));
        e.send("position startpos moves e2e4");
        e.send("go depth 1");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait, Stream::Out, &lines));
        const bool reported = searched_nodes(lines) >= 0;
        lost += reported == mute;
        e.send("position startpos");
        e.send("go depth 1");
    }
    ASSERT_TRUE(e.waitPrefix("bestmove", kWait));
    EXPECT_EQ(lost, 0) << "of " << rounds << " options sent right after bestmove";
    quit(e);
}

// "ucinewgame" right after "bestmove" empties the tables: the same search
// then counts the nodes of a freshly started engine, not the few of a search
// that finds its positions stored.
TEST_F(DravonaCommandClasses, NewGameRightAfterBestmoveClearsTheTables) {
    const std::string position = "position fen " + std::string(MIDDLE_GAME);
    auto search = [&](EngineProcess& e) {
        e.send(position);
        e.send("go depth 7");
        std::vector<std::string> lines;
        EXPECT_TRUE(e.waitPrefix("bestmove", kWait, Stream::Out, &lines));
        return searched_nodes(lines);
    };
    EngineProcess& fresh = start_uci();
    const long long first = search(fresh);
    quit(fresh);
    ASSERT_GT(first, 0);

    EngineProcess& e = start_uci();
    EXPECT_EQ(search(e), first);
    for (int i = 0; i < 3; ++i) {
        e.send("ucinewgame");   // at once: the engine thread may not have ended yet
        EXPECT_EQ(search(e), first) << "after game " << i + 1;
    }
    quit(e);
}

// "?" (move now) with pondering on, sent while the engine thinks on its own
// move, while it ponders after it, and while it thinks after the GUI's reply
// (a ponder miss): the engine moves when it was thinking, then answers
// "ping" and ends at "quit". A command that waited for a ponder search would
// wait for good: only a later command ends one.
TEST_F(DravonaCommandClasses, MoveNowWithPonderingOn) {
    enum When { thinking, pondering, after_reply };
    struct Case {
        const char* name;
        const char* first;   // the clock of the engine's first move
        const char* then;    // the clock once it has moved
        When when;
    };
    const Case cases[] = {
        {"level, thinking", "level 40 5 0", nullptr, thinking},
        {"level, pondering", "level 0 0:05 0", nullptr, pondering},
        {"level, thinking after a miss", "level 0 0:05 0", "level 40 5 0", after_reply},
        {"st, thinking", "st 5", nullptr, thinking},
        {"st, after its move", "st 1", nullptr, pondering},
        {"st, thinking after the GUI's move", "st 1", "st 5", after_reply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess& e = start_xboard();
        Driver d(e, false);
        d.board = std::make_unique<GameBoard>();
        for (const char* line : {"new", "hard", "post", c.first, "go"}) d.send(line);
        const auto moves = [&](int n) {
            return d.rows_until([&](const std::string&) { return d.moves_played >= n; }, kWait) ||
                   d.moves_played >= n;
        };
        d.rows = {"ping 0"};
        if (c.when != thinking) {
            ASSERT_TRUE(moves(1)) << d.recent();
            if (c.then) d.send(c.then);
        }
        if (c.when == after_reply) {
            // Another move than the one it ponders on.
            d.hint.clear();
            d.send("hint");
            d.pump(500ms);
            const std::string expected = hint_coordinates(d.hint, d.board->white_to_move());
            std::string reply;
            for (const std::string& m : d.board->legal())
                if (reply.empty() && m != expected) reply = m;
            d.send_move(reply);
            d.board->play(reply);
        }
        d.pump(500ms);
        d.send("?");
        if (c.when != pondering) {
            EXPECT_TRUE(moves(c.when == thinking ? 1 : 2)) << d.recent();
        }
        d.sync();
        expect_alive(e);
        quit(e);
    }
}

// Positions where a "go" can play no move (mate, stalemate, and in UCI a
// "position" line refused as too long, which leaves the engine without the
// GUI's position): exactly one answer, and none more however many commands
// follow. A stray "bestmove" would answer the GUI's next "go". The answer
// to "go infinite" and "go ponder" waits for "stop" or "ponderhit" whatever
// the reason there is no move; commands are answered meanwhile.
TEST_F(DravonaCommandClasses, OneAnswerPerGoWithoutAMove) {
    const std::string mate = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
    const std::string stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    // A game of 4,528 characters: knights out and home again.
    std::string overlong = "position startpos moves e2e4 e7e5";
    const char* const cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; overlong.size() < 4528; ++i) overlong += std::string(" ") + cycle[i % 4];
    struct Case {
        const char* name;
        bool uci;
        std::string fen;   // the GUI's position, when it is set
        std::string setup;
        std::string go;
        std::string answer;
        std::string before;   // the line before the answer, when one is due
        std::string release = "";   // what the answer waits for, if anything
    };
    const Case cases[] = {
        {"UCI mate", true, mate, "position fen " + mate, "go depth 3", "bestmove 0000", ""},
        {"UCI stalemate", true, stalemate, "position fen " + stalemate, "go wtime 1000 btime 1000", "bestmove 0000",
         ""},
        {"UCI refused position", true, "", overlong, "go depth 3", "bestmove 0000",
         "info string no search: the last position line was refused"},
        {"UCI mate, go infinite", true, mate, "position fen " + mate, "go infinite", "bestmove 0000", "", "stop"},
        {"UCI stalemate, go ponder", true, stalemate, "position fen " + stalemate, "go ponder wtime 1000 btime 1000",
         "bestmove 0000", "", "ponderhit"},
        {"UCI refused position, go infinite", true, "", overlong, "go infinite", "bestmove 0000",
         "info string no search: the last position line was refused", "stop"},
        {"UCI refused position, go ponder and a hit", true, "", overlong, "go ponder wtime 1000 btime 1000",
         "bestmove 0000", "info string no search: the last position line was refused", "ponderhit"},
        {"UCI refused position, go ponder and a stop", true, "", overlong, "go ponder wtime 1000 btime 1000",
         "bestmove 0000", "info string no search: the last position line was refused", "stop"},
        {"xboard mate", false, mate, "setboard " + mate, "go", "1-0 {Dravona says White mates}", ""},
        {"xboard stalemate", false, stalemate, "setboard " + stalemate, "go", "1/2-1/2 {Dravona says Stalemate}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess& e = c.uci ? start_uci() : start_xboard();
        Driver d(e, c.uci);
        d.rows = c.uci ? UCI_QUIET_ROWS : xboard_quiet_rows("/no/such/folder");
        if (!c.fen.empty()) d.board = std::make_unique<GameBoard>(c.fen);
        if (!c.uci) d.send("force");
        d.send(c.setup);
        d.sync();
        d.send(c.go);
        if (!c.release.empty()) {
            // An answer sent at once comes before the answer to the sync,
            // whatever the load; the short wait gives a later one its chance.
            d.sync();
            d.pump(300ms);
            EXPECT_EQ(d.answers, 0) << "answered before \"" << c.release << "\"\n" << d.recent();
            d.send(c.release);
        }
        const auto end = Clock::now() + kWait;
        while (d.answers == 0 && Clock::now() < end && d.alive()) d.pump(5ms);
        d.all_rows();
        d.all_rows();
        d.sync();
        EXPECT_EQ(d.answers, 1) << d.recent();
        EXPECT_EQ(d.answer_line, c.answer) << d.recent();
        if (!c.before.empty()) {
            EXPECT_EQ(d.before_answer, c.before);
        }
        expect_alive(e);
        quit(e);
    }
}

// The board display ("d") beside searches that end all the while: neither
// the engine's answer nor its thinking nor the console's report at the end
// of a search lands inside the board (the driver checks every line).
TEST_F(DravonaCommandClasses, BoardDisplayBesideEndingSearchesStaysWhole) {
    struct Dialect {
        const char* name;
        bool uci;
        std::vector<std::string> setup;
        std::vector<std::string> search;
    };
    const Dialect dialects[] = {
        {"UCI", true, {}, {"position startpos", "go depth 1"}},
        {"console", false, {"screen", "post"}, {"new", "force", "sd 1", "go"}},
    };
    for (const Dialect& dialect : dialects) {
        SCOPED_TRACE(dialect.name);
        EngineProcess& e = dialect.uci ? start_uci() : start_xboard();
        Driver d(e, dialect.uci);
        for (const std::string& l : dialect.setup) d.send(l);
        for (int round = 0; round < 40; ++round) {
            const int before = d.answers;
            for (const std::string& l : dialect.search) d.send(l);
            for (int i = 0; i < 30; ++i) d.send("d");
            const auto end = Clock::now() + kWait;
            while (d.answers == before && Clock::now() < end && d.alive()) d.pump(5ms);
            ASSERT_GT(d.answers, before) << d.recent();
            d.sync();
        }
        expect_alive(e);
        quit(e);
    }
}

// Console commands that answer at once ("fen" refused while the engine
// thinks, "adjudicate", "see"), each in its own write and many of them while
// a short search posts its thinking lines: no reply lands inside a thinking
// line (the driver checks every line). A reply lands in the gap between the
// parts of a line only now and then, so the searches are many.
TEST_F(DravonaCommandClasses, ConsoleRepliesStayOutOfThinkingLines) {
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
    const std::vector<std::string> replies = {"fen", "fen", "adjudicate 1-0", "see e4", "see Nf3", "fen"};
    EngineProcess& e = start_xboard();
    Driver d(e, false);
    d.send("post");
    for (int search = 0; search < 40; ++search) {
        d.board = std::make_unique<GameBoard>(fen);
        const int before = d.moves_played;
        for (const char* line : {"force", "sd 7"}) d.send(line);
        d.send("setboard " + fen);
        d.send("go");
        for (int i = 0; i < 300; ++i) d.send(replies[i % replies.size()]);
        const auto end = Clock::now() + kWait;
        while (d.moves_played == before && Clock::now() < end && d.alive()) d.pump(5ms);
        ASSERT_GT(d.moves_played, before) << d.recent();
        d.sync();
    }
    EXPECT_GT(d.thinking_lines, 0);
    EXPECT_EQ(d.broken_thinking_lines, 0) << "of " << d.thinking_lines << " thinking lines";
    expect_alive(e);
    quit(e);
}

}  // namespace
}  // namespace dravona::test
