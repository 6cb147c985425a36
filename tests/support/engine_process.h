// Drives an engine binary as a GUI would: a child process on pipes, fed lines on
// standard input, read line by line on standard output and standard error.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

enum class Stream { Out = 0, Err = 1 };

struct ExitStatus {
    bool exited = false;   // ended through exit(); code holds the status
    int code = -1;
    int signal = 0;        // the signal that ended it, when it did not exit
};

class EngineProcess {
public:
    using Clock = std::chrono::steady_clock;
    using Millis = std::chrono::milliseconds;
    using Predicate = std::function<bool(const std::string&)>;

    // Starts `binary` with `args` in a fresh temporary working directory
    // (removed again by the destructor) unless `workdir` names one to use.
    explicit EngineProcess(const std::string& binary,
                           const std::vector<std::string>& args = {},
                           const std::string& workdir = "");
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    const std::string& workdir() const { return workdir_; }
    pid_t pid() const { return pid_; }

    // Writes one line (a newline is added) or raw bytes to the engine's input.
    // Returns false when the engine no longer reads its input.
    bool send(const std::string& line);
    bool sendRaw(const std::string& bytes);
    void closeStdin();

    // Reads lines of `stream` until one satisfies `pred` or `timeout` passes.
    // Every line read before the match is consumed; with `skipped` they are
    // also handed back. Returns the matching line.
    std::optional<std::string> waitLine(const Predicate& pred, Millis timeout,
                                        Stream stream = Stream::Out,
                                        std::vector<std::string>* skipped = nullptr);
    // Shorthands: a line equal to `text`, or starting with `prefix`.
    std::optional<std::string> waitExact(const std::string& text, Millis timeout,
                                         Stream stream = Stream::Out,
                                         std::vector<std::string>* skipped = nullptr);
    std::optional<std::string> waitPrefix(const std::string& prefix, Millis timeout,
                                          Stream stream = Stream::Out,
                                          std::vector<std::string>* skipped = nullptr);

    // Lines that arrive within `quiet` of each other, until a pause that long.
    std::vector<std::string> drain(Millis quiet, Stream stream = Stream::Out);

    // Every line seen so far on a stream, consumed or not.
    const std::vector<std::string>& transcript(Stream stream) const {
        return all_[static_cast<int>(stream)];
    }

    // Waits for the process to end by itself; nothing when it is still running.
    std::optional<ExitStatus> waitExit(Millis timeout);
    // Ends the process at once (SIGKILL) and reaps it.
    void kill();
    // Holds the process without a processor for `pause` (SIGSTOP, then
    // SIGCONT), as a machine with more work than processors may.
    void freeze(Millis pause);
    bool running() const { return pid_ > 0 && !status_; }

    // Text of a sanitizer report on standard error, empty when there was none.
    std::string sanitizerReport() const;

private:
    bool pump(Clock::time_point deadline);   // reads what is available; false at deadline
    void splitLines(int s);
    void reap(bool block);

    std::string workdir_;
    bool ownDir_ = false;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_[2] = {-1, -1};
    std::string partial_[2];
    std::deque<std::string> pending_[2];
    std::vector<std::string> all_[2];
    std::optional<ExitStatus> status_;
};

}  // namespace testsupport
