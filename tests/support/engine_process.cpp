/*
 * Runs an engine binary as a forked child whose standard input, output and error are pipes, and
 * reads its output line by line. pump polls whichever read ends are still open until a deadline
 * and appends the bytes to partial_; splitLines then moves each complete line into pending_, where
 * waitLine and drain consume it once, and into all_, which keeps the whole transcript. Output is
 * only read while one of waitLine, drain or waitExit runs. reap stores the exit status once in
 * status_, after which running() is false and kill and freeze do nothing.
 */
#include "engine_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// Marks the parent's pipe ends close-on-exec, so a child the test starts later does not inherit
// them; an inherited copy of in_ would keep this engine's input from ever reaching end of file.
void setCloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// mkdtemp rewrites the trailing XXXXXX in place and needs a writable, NUL-terminated buffer, hence
// the vector copy; it throws when no directory could be made.
std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return std::string(buf.data());
}

}  // namespace

EngineProcess::EngineProcess(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& workdir) {
    // A child that stops reading must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Only a directory made here is owned, so the destructor removes it; a workdir passed in is
    // left as it was.
    if (workdir.empty()) {
        workdir_ = makeTempDir();
        ownDir_ = true;
    } else {
        workdir_ = workdir;
    }
    // The path is made absolute before the fork because the child changes directory before execv,
    // and a relative path would then be resolved inside workdir_.
    std::string absBinary = std::filesystem::absolute(binary).string();

    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // In the child, the pipe ends are copied onto descriptors 0, 1 and 2, and every original is
    // closed. If the child still held inPipe[1], its own input would never reach end of file.
    if (pid_ == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        if (chdir(workdir_.c_str()) != 0) _exit(127);
        // Sanitizer findings get an exit status no engine uses, and stop at the first one.
        setenv("ASAN_OPTIONS", "exitcode=86:abort_on_error=0:detect_leaks=1", 0);
        // The last argument 0 keeps any value already set in the test's environment.
        setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=86:print_stacktrace=1", 0);
        setenv("TSAN_OPTIONS", "exitcode=86:halt_on_error=1", 0);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(absBinary.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(absBinary.c_str(), argv.data());
        // _exit skips the parent's atexit handlers and stdio buffers, which the forked child
        // shares copies of; 127 is the usual status for a program that could not be run.
        _exit(127);
    }
    // Once the parent closes its write ends, only the child holds outPipe[1] and errPipe[1], so
    // read returns 0 when the child ends.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    in_ = inPipe[1];
    out_[0] = outPipe[0];
    out_[1] = errPipe[0];
    for (int fd : {in_, out_[0], out_[1]}) setCloexec(fd);
    // Non-blocking read ends let pump read until a read fails with EAGAIN instead of waiting on an
    // empty pipe.
    fcntl(out_[0], F_SETFL, fcntl(out_[0], F_GETFL) | O_NONBLOCK);
    fcntl(out_[1], F_SETFL, fcntl(out_[1], F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
    if (running()) kill();
    closeStdin();
    for (int& fd : out_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (ownDir_) {
        std::error_code ec;
        std::filesystem::remove_all(workdir_, ec);
    }
}

// write may take fewer bytes than asked, so the loop continues from where it stopped. Since
// SIGPIPE is ignored, a closed pipe shows up as a failed write and returns false.
bool EngineProcess::sendRaw(const std::string& bytes) {
    if (in_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EngineProcess::send(const std::string& line) { return sendRaw(line + "\n"); }

void EngineProcess::closeStdin() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// Example: a buffer holding "ab\r\ncd" yields the line "ab" and keeps "cd" until a later read
// brings its newline.
void EngineProcess::splitLines(int s) {
    std::string& buf = partial_[s];
    size_t start = 0;
    for (size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = buf.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending_[s].push_back(line);
        all_[s].push_back(line);
    }
    buf.erase(0, start);
}

// pump returns false when no stream is open, when poll fails, or when the deadline passes with
// nothing to read. An interrupted poll before the deadline returns true, so callers try again.
bool EngineProcess::pump(Clock::time_point deadline) {
    pollfd fds[2];
    int n = 0;
    int which[2];
    for (int s = 0; s < 2; ++s) {
        if (out_[s] >= 0) {
            fds[n] = {out_[s], POLLIN, 0};
            which[n++] = s;
        }
    }
    if (n == 0) return false;
    // A deadline already passed is clamped to 0, so poll only checks and does not wait.
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    int r = poll(fds, n, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) return Clock::now() < deadline;
    for (int i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        int s = which[i];
        char chunk[8192];
        for (;;) {
            ssize_t got = read(out_[s], chunk, sizeof chunk);
            if (got > 0) {
                partial_[s].append(chunk, static_cast<size_t>(got));
                continue;
            }
            if (got == 0) {  // end of stream: a last unterminated line still counts
                splitLines(s);
                // The newline added here is split off by the splitLines call after the loop, so a
                // last unterminated line is kept.
                if (!partial_[s].empty()) partial_[s] += '\n';
                close(out_[s]);
                out_[s] = -1;
            }
            break;
        }
        splitLines(s);
    }
    return true;
}

// Pumping reads both streams, so lines of the other stream queue in pending_ for a later call on
// that stream.
std::optional<std::string> EngineProcess::waitLine(const Predicate& pred, Millis timeout, Stream stream,
                                                   std::vector<std::string>* skipped) {
    const int s = static_cast<int>(stream);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (!pending_[s].empty()) {
            std::string line = std::move(pending_[s].front());
            pending_[s].pop_front();
            if (pred(line)) return line;
            if (skipped) skipped->push_back(line);
        }
        // This is checked after the queue, so lines read before the stream ended are still
        // matched.
        if (out_[s] < 0) return std::nullopt;  // the stream has ended
        if (!pump(deadline) && pending_[s].empty()) return std::nullopt;
    }
}

std::optional<std::string> EngineProcess::waitExact(const std::string& text, Millis timeout, Stream stream,
                                                    std::vector<std::string>* skipped) {
    return waitLine([&](const std::string& l) { return l == text; }, timeout, stream, skipped);
}

std::optional<std::string> EngineProcess::waitPrefix(const std::string& prefix, Millis timeout, Stream stream,
                                                     std::vector<std::string>* skipped) {
    // rfind with position 0 only compares at the start, which makes this a starts-with test.
    return waitLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout, stream, skipped);
}

std::vector<std::string> EngineProcess::drain(Millis quiet, Stream stream) {
    const int s = static_cast<int>(stream);
    std::vector<std::string> lines;
    for (;;) {
        while (!pending_[s].empty()) {
            lines.push_back(std::move(pending_[s].front()));
            pending_[s].pop_front();
        }
        if (out_[s] < 0) break;
        // drain ends once a pump lasting `quiet` adds no line to this stream; lines on the other
        // stream do not extend it.
        size_t before = all_[s].size();
        pump(Clock::now() + quiet);
        if (all_[s].size() == before && pending_[s].empty()) break;
    }
    return lines;
}

// The status is taken only once. A child that neither exited nor was signalled leaves the default
// ExitStatus.
void EngineProcess::reap(bool block) {
    if (pid_ <= 0 || status_) return;
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        ExitStatus es;
        if (WIFEXITED(st)) {
            es.exited = true;
            es.code = WEXITSTATUS(st);
        } else if (WIFSIGNALED(st)) {
            es.signal = WTERMSIG(st);
        }
        status_ = es;
    }
}

std::optional<ExitStatus> EngineProcess::waitExit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        reap(false);
        if (status_) break;
        if (Clock::now() >= deadline) return std::nullopt;
        // Keep the pipes drained so a chatty child cannot block on a full pipe.
        if (!pump(std::min(deadline, Clock::now() + Millis(10))))
            std::this_thread::sleep_for(Millis(2));
    }
    // Collect what it wrote before it ended.
    while (out_[0] >= 0 || out_[1] >= 0) {
        // After the exit, reading goes on until both streams end, or until 500 ms pass with no
        // output.
        if (!pump(Clock::now() + Millis(500))) break;
    }
    return status_;
}

// SIGKILL cannot be caught, so the blocking reap that follows returns as soon as the child is
// gone.
void EngineProcess::kill() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

void EngineProcess::freeze(Millis pause) {
    if (!running()) return;
    ::kill(pid_, SIGSTOP);
    std::this_thread::sleep_for(pause);
    ::kill(pid_, SIGCONT);
}

// Reads the stored standard-error transcript, so lines already consumed by waitLine or drain are
// included.
std::string EngineProcess::sanitizerReport() const {
    std::string report;
    for (const auto& line : all_[1]) {
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos)
            report += line + "\n";
    }
    return report;
}

}  // namespace testsupport
