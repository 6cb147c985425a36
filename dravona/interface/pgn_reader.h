// The PGN reader shared by book building and the duplicate split: it walks a
// file character by character, skips comments and variations, reads tags,
// and replays each game's moves on a scratch position and game record of its
// own, so that the engine's current game is never touched. Faulty text is
// reported with its line and ends the replay of that game only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "board/position.h"

namespace dravona {

struct score_sheet;

// Tokens, tag names and tag values keep 1023 characters; the rest of a
// longer one is read and dropped.
constexpr std::size_t PGN_TOKEN_SIZE = 1024;

// Move annotations as the book records them.
enum : u32 { PGN_NOTE_NONE = 0, PGN_NOTE_BAD = 1, PGN_NOTE_GOOD = 2 };

class pgn_reader;

// What a pass over the games does beside replaying them.
class pgn_visitor {
public:
    virtual ~pgn_visitor() = default;
    // Whether Result tags are remembered and checked against the result
    // tokens (book building); otherwise tags are read and ignored.
    virtual bool reads_tags() const { return false; }
    // A move was played: the keys before and after it, whether White moved
    // and the move's annotation.
    virtual void moved(pgn_reader&, u64 /*before*/, u64 /*after*/, bool /*white*/, u32 /*annotation*/) {}
    // '*' or a result token ended the game; the game record still holds it.
    virtual void game_over(pgn_reader&, const char* /*result*/) {}
};

class pgn_reader {
public:
    // Replays at most ply_limit + 1 plies of each game.
    pgn_reader(std::FILE* in, pgn_visitor* visitor, long ply_limit);
    ~pgn_reader();
    pgn_reader(const pgn_reader&) = delete;
    pgn_reader& operator=(const pgn_reader&) = delete;

    // False when the scratch position could not be set up.
    bool ready() const { return ready_; }
    // Reads the whole stream; the number of games ended.
    long read_all();

    position_record* position() { return &pos_; }
    score_sheet* game() { return game_.get(); }
    // Result of the game's Result tag (1, 0, -1), 0 without one.
    int tag_result() const { return tag_result_; }

private:
    void step(int c);
    void gettoken(int first);
    void read_tagln();
    void read_stringln(char* out, std::size_t size);
    void skip_comment();
    void skip_variation();
    void skip_string();
    void digit_token(int c);
    void move_token(int c);
    void end_of_game(const char* result);
    void check_result(int c, const char* result);
    void token_error(int c);
    void report_error();
    void restart();

    std::FILE* in_;
    pgn_visitor* visitor_;
    long ply_limit_;
    bool ready_ = false;
    position_record pos_;
    std::unique_ptr<score_sheet> game_;
    long line_ = 1;
    long games_ = 0;
    long plies_ = 0;
    u64 key_before_ = 0;
    bool stopped_ = false;
    int tag_result_ = 0;
    bool tag_seen_ = false;
    char token_[PGN_TOKEN_SIZE] = "";
};

// "1-0" 1, "0-1" -1, anything else 0.
int res2int(const char* text);
// Whether the text is "1-0", "0-1" or "1/2-1/2".
bool isend(const char* text);
// Removes one trailing '!' or '?' from a token of two or more characters and
// gives the annotation it stood for.
u32 parse_movetag(char* token);
// Plays the move when it is pseudo-legal here and does not leave the king in
// check; 1 when played.
int play_pgnmove_verify(position_record* pos, score_sheet* game, u32 move);

}  // namespace dravona
