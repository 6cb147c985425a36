/*
 * Runs the numbered log files, log0000.txt to log9999.txt, used in a cycle. log_open reads the
 * last number from lastlog.txt in the working directory, opens the next file through log_init,
 * writes a header, records the new number and deletes the file that lies `keep` numbers back. The
 * writers check the LOG_ON switch, the init flag and the stream together.
 */
#include "base/log.h"

#include <cstdarg>
#include <cstring>

#include "base/gui_output.h"
#include "base/sysport.h"
#include "base/program_info.h"
#include "base/settings.h"

namespace dravona {

std::atomic<int> LOG_ON{0};
std::FILE* stdlog = nullptr;
int log_initialized = 0;
char LOGPATH[LOGPATH_SIZE] = "";
int Max_logs = 10;

namespace {

constexpr const char* LASTLOG = "lastlog.txt";
constexpr u32 LOG_NUMBERS = 10000;

// A missing lastlog.txt or a first line without a number gives 0, so the first log is number 1.
u32 last_log_number() {
    std::FILE* f = std::fopen(LASTLOG, "r");
    if (!f) return 0;
    char line[255];
    unsigned n = 0;
    if (!std::fgets(line, sizeof line, f) || std::sscanf(line, " %u ", &n) != 1) n = 0;
    std::fclose(f);
    return n;
}

// The full name of log number n within the path; false when it does not fit.
bool log_name(char* out, std::size_t size, const char* path, u32 n) {
    char name[16];
    std::snprintf(name, sizeof name, "log%04u.txt", n % LOG_NUMBERS);
    const std::size_t plen = std::strlen(path);
    // Path, at most one separator, the name and the terminator must fit in 255: "logs" and
    // "log0042.txt" need 4 + 2 + 11 = 17.
    if (plen + 2 + std::strlen(name) > 255) return false;
    // An empty path puts the file in the working directory, and a path already ending in '/' gets
    // no second slash.
    const char* sep = (plen == 0 || path[plen - 1] == '/') ? "" : "/";
    std::snprintf(out, size, "%s%s%s", path, sep, name);
    return true;
}

}  // namespace

int log_init(const char* name) {
    // While a log is open this returns success and keeps the old stream; `name` is not opened.
    if (log_initialized) return 1;
    stdlog = std::fopen(name, "wt");
    if (!stdlog) return 0;
    log_initialized = 1;
    return 1;
}

void log_done() {
    if (!log_initialized) return;
    // The switch drops before the stream is closed, so log_active turns false before stdlog
    // becomes null.
    LOG_ON = 0;
    std::fclose(stdlog);
    stdlog = nullptr;
    log_initialized = 0;
}

int log_open(const char* path, int keep) {
    // The number wraps: a recorded 9999 gives 0 and the file log0000.txt.
    const u32 n = (last_log_number() + 1) % LOG_NUMBERS;
    char full[LOGPATH_SIZE + 16];
    if (!log_name(full, sizeof full, path, n)) return 0;
    if (!log_init(full)) return 0;
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("Log file \"%s\" open.\n", full);
    std::fprintf(stdlog, "%s\nCompiled: %s %s\n", Program_name, __DATE__, __TIME__);
    std::fprintf(stdlog, "\nPlaying Session\n---------------\n\n");
    std::fflush(stdlog);
    if (std::FILE* f = std::fopen(LASTLOG, "wt")) {
        std::fprintf(f, "%u\n", n);
        std::fclose(f);
    }
    // At least the file just opened is kept, and a count beyond the numbering
    // deletes nothing.
    if (keep < 1) keep = 1;
    if (keep < static_cast<int>(LOG_NUMBERS)) {
        // With n = 3 and keep = 10, old = (3 + 10000 - 10) % 10000 = 9993, leaving the ten files
        // 9994 to 3.
        const u32 old = (n + LOG_NUMBERS - static_cast<u32>(keep)) % LOG_NUMBERS;
        char doomed[LOGPATH_SIZE + 16];
        if (log_name(doomed, sizeof doomed, path, old)) std::remove(doomed);
    }
    return 1;
}

bool log_active() { return LOG_ON && log_initialized && stdlog; }

void log_string(const char* text) {
    if (!log_active()) return;
    std::fputs(text, stdlog);
    std::fflush(stdlog);
}

void log_printf(const char* fmt, ...) {
    if (!log_active()) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdlog, fmt, ap);
    va_end(ap);
    std::fflush(stdlog);
}

}  // namespace dravona
