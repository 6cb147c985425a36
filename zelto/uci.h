// The UCI front end: one handler per command, a status word (idle, position
// set, searching, pondering) that tells the handlers and the finishing search
// whether a "bestmove" is due, and the output lines written on the search's
// behalf.
#pragma once

#include <atomic>
#include <mutex>

#include "board.h"
#include "files.h"
#include "refstring.h"
#include "searchlistener.h"

namespace zelto {

enum UciStatus { STATUS_IDLE = 0, STATUS_POSITION = 1, STATUS_SEARCHING = 2, STATUS_PONDERING = 3 };

extern const char* const START_POSITION;
extern const char* const PROGRAM_NAME;
extern const char* const PROGRAM_VERSION;

class Uci : public SearchListener {
public:
    static Uci& instance();

    bool dispatch(const RefString& command, const RefString& arguments);
    bool uciMode() const { return uciMode_; }
    int status();

    // Handlers.
    void uci();
    void position();
    void go();
    void isready();
    void setoption();
    void ucinewgame();
    void ponderhit();
    void stop();
    [[noreturn]] void quit();

    // Listener (worker thread).
    void currmove(int depth, int index, Move move) override;
    void pv(int depth, int score, Move first) override;
    void finished(int depth, int score, Move best) override;

    RefString nextToken();
    void sendBestmove(Move move, Move ponder);
    void sendInfo(int depth, int score, const Move* variation);
    void markOutOfBook();
    void redirectLog();
    RefString logFileName(int counter) const;
    void log(const char* text, const char* text2);
    // Table changes asked for while a search runs wait for the worker to be idle.
    void applyPendingTableChanges();

private:
    Uci();
    int swapStatus(int s);
    // Sends the bestmove of a search that ended by itself while its answer
    // was held (an infinite or ponder search); nothing when none is owed.
    void sendHeldBestmove(bool withPonder);
    int appendStats(char* out, int room, u32 elapsed) const;

    FileStream out_;
    RefString logDir_;
    RefString opponentName_, opponentTitle_, opponentType_;
    i32 opponentElo_ = 0;
    bool uciMode_ = false;
    bool usebook_ = true;
    bool trace_ = false;
    std::atomic<bool> sendpv_{true};
    i32 timeReserve_ = 3000;

    std::mutex statusMutex_;
    int status_ = STATUS_IDLE;
    bool bestmoveOwed_ = false;  // a "go" whose "bestmove" has not been sent
    bool infiniteGo_ = false;    // the last "go" answers only after "stop" or "ponderhit"
    bool hasPosition_ = true;    // false after a "position" whose FEN was refused

    u32 firstOutOfBookPly_ = 0;
    u64 firstOutOfBookKey_ = 0;

    u32 nextPvTime_ = 0;
    bool held_ = false;
    int lastPvDepth_ = 0, lastPvScore_ = 0;
    Move lastPvMove_ = 0;

    RefString args_;  // the argument text of the current command
    u32 argPos_ = 0;

    u32 pendingHashKb_ = 0;
    bool pendingClear_ = false;
};

// Move text of the protocol: upper-case promotion letter, "0000" for none.
char* uciMoveText(Move move, char* buffer);

}  // namespace zelto
