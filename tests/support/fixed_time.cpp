/*
 * Measures how long an engine takes to answer a fixed-time request in each position, and reports
 * the answers that came late or not at all. fixedTimeAnswers sends each position's setup lines and
 * waits for the ready line. It then times from the first go line to the answer, keeping only the
 * time ProcessorWait charges. lateFixedTimeAnswers turns those times into fault lines, and
 * lateUciFixedTimeAnswers runs it in a UCI session from "uci" to "quit". Throughout, -1 marks a
 * missing answer.
 */
#include "fixed_time.h"

#include "processor_wait.h"

namespace testsupport {

namespace {

// Only the first "{fen}" is replaced; a line without one is sent unchanged.
std::string withPosition(std::string line, const std::string& fen) {
    const std::string mark = "{fen}";
    const auto at = line.find(mark);
    if (at != std::string::npos) line.replace(at, mark.size(), fen);
    return line;
}

}  // namespace

FixedTimeForm uciFixedTime(const std::string& go_words, double ms) {
    const std::string go = "go " + go_words;
    // The name is the go line itself, so a fault reads like "go movetime 500 in <fen>: 612 ms".
    return {go, ms, {"position fen {fen}", "isready"}, "readyok", {go}, "bestmove"};
}

const std::vector<std::string>& fixedTimePositions() {
    static const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
        "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1",
    };
    return fens;
}

std::vector<double> fixedTimeAnswers(EngineProcess& engine, const FixedTimeForm& form,
                                     const std::vector<std::string>& fens, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    for (const std::string& fen : fens) {
        for (const std::string& line : form.setup) engine.send(withPosition(line, fen));
        // An unacknowledged setup gets -1 without a go line, so times stays aligned with fens.
        if (!engine.waitPrefix(form.ready, timeout)) {
            times.push_back(-1);
            continue;
        }
        // Made after the ready line and before the first go line, so its first reading opens the
        // measured interval.
        const ProcessorWait load(engine.pid());
        const auto start = Clock::now();
        for (const std::string& line : form.go) engine.send(line);
        const bool answered = engine.waitPrefix(form.answer, timeout).has_value();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.push_back(answered ? load.charged(wall) : -1);
    }
    return times;
}

std::string lateFixedTimeAnswers(EngineProcess& engine, const FixedTimeForm& form,
                                 const std::vector<std::string>& fens, double factor) {
    const std::vector<double> times = fixedTimeAnswers(engine, form, fens);
    std::string faults;
    for (size_t i = 0; i < fens.size(); ++i) {
        // With factor 1.5 and ms 200, 300 passes and 301 is reported; -1 always fails.
        if (times[i] >= 0 && times[i] <= factor * form.ms) continue;
        faults += form.name + " in " + fens[i] + ": ";
        faults += times[i] < 0 ? std::string("no answer") : std::to_string(static_cast<int>(times[i])) + " ms";
        faults += '\n';
    }
    return faults;
}

std::string lateUciFixedTimeAnswers(const std::string& binary, const std::vector<std::string>& args,
                                    const FixedTimeForm& form, const std::vector<std::string>& fens,
                                    double factor) {
    constexpr auto wait = std::chrono::seconds(30);
    EngineProcess engine(binary, args);
    engine.send("uci");
    // Without uciok no position is run.
    if (!engine.waitExact("uciok", wait)) return "no uciok\n";
    std::string faults = lateFixedTimeAnswers(engine, form, fens, factor);
    engine.send("quit");
    if (!engine.waitExit(wait)) faults += "no exit after quit\n";
    // The sanitizer report is appended even when every answer kept the time.
    return faults + engine.sanitizerReport();
}

}  // namespace testsupport
