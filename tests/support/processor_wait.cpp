#include "processor_wait.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace testsupport {

namespace {

// The first two figures of /proc/PID/task/TID/schedstat: time on a processor
// and time waiting on a run queue, in nanoseconds.
bool readSchedstat(const std::string& path, ThreadTimes& out) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    const bool ok = std::fscanf(f, "%llu %llu", &out.ran, &out.waited) == 2;
    std::fclose(f);
    return ok;
}

struct Spent {
    unsigned long long waited = 0;   // summed over the threads
    unsigned long long longest_run = 0;
};

// What the threads in `now` spent since `before`. A thread that is new was
// started within the interval, so all of its figures count.
Spent since(const std::map<long, ThreadTimes>& before, const std::map<long, ThreadTimes>& now) {
    Spent s;
    for (const auto& [tid, t] : now) {
        ThreadTimes start;
        if (auto it = before.find(tid); it != before.end()) start = it->second;
        const unsigned long long ran = t.ran >= start.ran ? t.ran - start.ran : 0;
        const unsigned long long waited = t.waited >= start.waited ? t.waited - start.waited : 0;
        s.waited += waited;
        s.longest_run = std::max(s.longest_run, ran);
    }
    return s;
}

// Every thread of process `pid`, by thread id; empty where the system does
// not keep the figures.
std::map<long, ThreadTimes> threadTimes(pid_t pid) {
    std::map<long, ThreadTimes> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (const dirent* e = readdir(d)) {
        char* end = nullptr;
        const long tid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0') continue;
        ThreadTimes t;
        if (readSchedstat(dir + "/" + e->d_name + "/schedstat", t)) out[tid] = t;
    }
    closedir(d);
    return out;
}

}  // namespace

ProcessorWait::ProcessorWait(pid_t engine)
    : engine_(engine), engine_before_(threadTimes(engine)), engine_seen_(engine_before_),
      self_before_(threadTimes(getpid())) {}

void ProcessorWait::sample() {
    for (const auto& [tid, t] : threadTimes(engine_)) engine_seen_[tid] = t;
}

double ProcessorWait::charged(double wall_ms) const {
    std::map<long, ThreadTimes> now = engine_seen_;
    for (const auto& [tid, t] : threadTimes(engine_)) now[tid] = t;
    const Spent engine = since(engine_before_, now);
    const Spent self = since(self_before_, threadTimes(getpid()));
    const double waited_ms = static_cast<double>(engine.waited + self.waited) / 1e6;
    const double ran_ms = static_cast<double>(engine.longest_run) / 1e6;
    return std::min(wall_ms, std::max(ran_ms, wall_ms - waited_ms));
}

}  // namespace testsupport
