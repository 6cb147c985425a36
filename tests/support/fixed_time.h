// Times an engine's answers to a fixed time per move by the test's own wall
// clock, from the line that starts the search to the answer (without the
// waits a busy machine imposes): one check for every engine and every way of
// asking (UCI "go movetime", xboard "st", a console's move-time setting).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"

namespace testsupport {

// One way of asking for a move in a fixed time.
struct FixedTimeForm {
    std::string name;
    double ms;                        // the time each answer may take
    // Lines that set up one position and the time, sent before the clock
    // starts; "{fen}" stands for the position. The line starting with
    // `ready` tells that the engine has taken them all.
    std::vector<std::string> setup;
    std::string ready;
    // The lines that start the search (the clock starts with the first), and
    // the start of the line that ends the answer.
    std::vector<std::string> go;
    std::string answer;
};

// The UCI form: "go" with `go_words` (a movetime of `ms`, perhaps beside
// other limits) after "position fen" and "isready"; "bestmove" answers.
FixedTimeForm uciFixedTime(const std::string& go_words, double ms);

// Positions for such a check: the start position, two busy middlegames and a
// pawn ending. Searches of a few hundred milliseconds change their best move
// late in some of them, which is when a time taken as a mere target runs long.
const std::vector<std::string>& fixedTimePositions();

// Milliseconds from the first `go` line to the answer, for each position in
// turn, less what the engine and the test waited for a processor meanwhile
// (ProcessorWait); -1 where none came within `timeout`.
std::vector<double> fixedTimeAnswers(EngineProcess& engine, const FixedTimeForm& form,
                                     const std::vector<std::string>& fens,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs `form` in each position and describes every answer that did not come,
// or came later than `factor` times the form's time: empty when all kept it.
std::string lateFixedTimeAnswers(EngineProcess& engine, const FixedTimeForm& form,
                                 const std::vector<std::string>& fens, double factor);

// The same in a UCI session of its own: starts `binary` with `args` as a GUI
// would, says "uci", runs `form` and says "quit". Empty when every answer kept
// the time and the engine ended cleanly; else what went wrong.
std::string lateUciFixedTimeAnswers(const std::string& binary, const std::vector<std::string>& args,
                                    const FixedTimeForm& form, const std::vector<std::string>& fens,
                                    double factor);

}  // namespace testsupport
