// The game as a GUI keeps it in the protocol tests: moves checked against
// the legal moves of the (perft-verified) generator, and the draws a GUI
// would adjudicate.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/move_text.h"
#include "test_util.h"

namespace dravona::test {

// Keeps one game as a test record. moves_ holds the coordinate text played, and keys_ holds the
// start key plus one key after each move, so keys_ is always one longer than moves_.
class GameBoard {
public:
    explicit GameBoard(const std::string& fen = START_FEN) {
        EXPECT_TRUE(load(&rec_.pos, fen));
        keys_.push_back(rec_.pos.key);
    }
    // Each generated move is tried with makemovepseudo_verify. Moves it accepts are undone with
    // lazy_unmakemove and kept as coordinate text, so the set holds only the moves verification
    // accepts.
    std::set<std::string> legal() {
        std::set<std::string> out;
        u32 list[GEN_MOVES_MAX];
        u32* end = generate_plain(list, &rec_.pos);
        for (u32* m = list; m < end; ++m) {
            if (!makemovepseudo_verify(&rec_.pos, *m)) continue;
            lazy_unmakemove(&rec_.pos, *m);
            char text[MOVE_TEXT_SIZE];
            out.insert(move_strcoor(text, *m));
        }
        return out;
    }
    // Finds the generated move whose coordinate text matches. A match that verification refuses
    // returns false, and so does text that matches no generated move. On success the move stays
    // made, and its text and the new key are recorded.
    bool play(const std::string& coord) {
        u32 list[GEN_MOVES_MAX];
        u32* end = generate_plain(list, &rec_.pos);
        for (u32* m = list; m < end; ++m) {
            char text[MOVE_TEXT_SIZE];
            if (coord != move_strcoor(text, *m)) continue;
            if (!makemovepseudo_verify(&rec_.pos, *m)) return false;
            position_hist_flatten(&rec_.pos);
            moves_.push_back(coord);
            keys_.push_back(rec_.pos.key);
            return true;
        }
        return false;
    }
    bool in_check() const { return current_undo(rec_.pos).in_check != 0; }
    bool white_to_move() const { return rec_.pos.white_to_move != 0; }
    // Draws a GUI would adjudicate: repetition, the 50-move rule, bare kings.
    const char* draw() const {
        int same = 0;
        // The current key is counted too, so a count of three means two earlier occurrences.
        for (u64 k : keys_) same += k == keys_.back();
        if (same >= 3) return "repetition";
        // rev_count counts half-moves, so 100 is fifty moves by each side.
        if (current_undo(rec_.pos).rev_count >= 100) return "50 moves";
        if (rec_.pos.pieces[0].men + rec_.pos.pieces[1].men == 2) return "bare kings";
        return nullptr;
    }
    std::string position_command() const {
        std::string s = "position startpos";
        // The moves keyword is added only when at least one move was played.
        if (!moves_.empty()) s += " moves";
        for (const auto& m : moves_) s += " " + m;
        return s;
    }
    size_t plies() const { return moves_.size(); }

private:
    Record rec_;
    std::vector<std::string> moves_;
    std::vector<u64> keys_;
};

// A hint in long algebraic text ("Ng8-f6", "e7-e5", "O-O") as coordinates.
inline std::string hint_coordinates(const std::string& hint, bool white) {
    if (hint == "O-O") return white ? "e1g1" : "e8g8";
    if (hint == "O-O-O") return white ? "e1c1" : "e8c8";
    std::string squares;
    // Collects each file-letter and rank-digit pair in order, skipping piece letters and
    // separators. For example, "Ng8-f6" gives "g8f6".
    for (std::size_t i = 0; i + 1 < hint.size(); ++i) {
        if (hint[i] < 'a' || hint[i] > 'h' || hint[i + 1] < '1' || hint[i + 1] > '8') continue;
        squares += hint.substr(i, 2);
        // Skips the rank digit just taken.
        ++i;
    }
    // A promotion suffix such as "e7-e8=Q" adds the lower-case piece letter, giving "e7e8q".
    if (const auto eq = hint.find('='); eq != std::string::npos && eq + 1 < hint.size())
        squares += static_cast<char>(std::tolower(static_cast<unsigned char>(hint[eq + 1])));
    return squares;
}

}  // namespace dravona::test
