#include "base/gui_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "base/settings.h"

namespace dravona {

namespace {

std::mutex Output_key;
constexpr std::size_t SEND_SIZE = 4096;   // a sent text is cut at 4095 characters
constexpr std::size_t WARN_SIZE = 264;

// Writes the line to standard output and, with logging on, to the log.
void put_line(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, "%s", line);
        std::fflush(stdlog);
    }
}

// One write of the whole text under the lock: no line of another thread
// lands inside it.
void send_whole(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> hold(Output_key);
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
}

}  // namespace

void guioutput_init() {}
void guioutput_done() {}

void xbsnd_block(const std::function<void(std::FILE*)>& write) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&data, &size);
    if (!mem) return;
    write(mem);
    std::fclose(mem);
    send_whole(data, size);
    std::free(data);
}

void xbsnd_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* text = nullptr;
    const int size = vasprintf(&text, format, ap);
    va_end(ap);
    if (size < 0) return;
    send_whole(text, static_cast<std::size_t>(size));
    std::free(text);
}

void xbsnd_str(const char* text) {
    char copy[SEND_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text);
    std::lock_guard<std::mutex> hold(Output_key);
    std::fputs(copy, stdout);
    std::fflush(stdout);
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, "to_gui --> %s", copy);
        std::fflush(stdlog);
    }
}

void xbsnd_error(const char* reason, const char* text) {
    if (reason) xbsnd_printf("Error (%s): %s\n", reason, text ? text : "");
    else xbsnd_printf("Error:\n");
}

void command_error(const char* error_text) {
    xbsnd_error(error_text, nullptr);
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, "Error (%s):\n", error_text ? error_text : "");
        std::fflush(stdlog);
    }
}

void xbsnd_move(const char* move_text) {
    char line[SEND_SIZE];
    std::snprintf(line, sizeof line, "move %s\n", move_text);
    xbsnd_str(line);
}

void warn_user(const char* title, const char* text) {
    // A line longer than its buffer is cut; the newline always stays.
    char line[WARN_SIZE];
    const std::size_t room = sizeof line - 1;   // the newline goes after the text
    const bool titled = title && title[0];
    // A text that ends in a line break keeps the message on one line.
    int len = static_cast<int>(std::strlen(text));
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) --len;
    const int mode = GUI_mode;
    if (mode == MODE_XBOARD) {
        if (titled) std::snprintf(line, room, "telluser %s: <%.*s>", title, len, text);
        else std::snprintf(line, room, "telluser <%.*s>", len, text);
    } else if (mode == MODE_CONSOLE) {
        if (titled) std::snprintf(line, room, "%s: <%.*s>", title, len, text);
        else std::snprintf(line, room, "%.*s", len, text);
    } else if (mode == MODE_UCI) {
        // A UCI GUI shows the engine's information lines to its user; a
        // refused setting or a faulty table file would else go unseen.
        if (titled) std::snprintf(line, room, "info string %s: <%.*s>", title, len, text);
        else std::snprintf(line, room, "info string %.*s", len, text);
        for (char* c = line; *c; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';   // one line, or the GUI reads the rest as a command
    } else {
        return;   // the adapter dialect has no such line
    }
    std::strcat(line, "\n");
    xbsnd_str(line);
}

void uci_bestmove(const char* best, const char* reply) {
    char line[64];
    if (!best) {
        std::snprintf(line, sizeof line, "bestmove %s\n", "0000");
    } else if (reply) {
        std::snprintf(line, sizeof line, "bestmove %s ponder %s\n", best, reply);
    } else {
        std::snprintf(line, sizeof line, "bestmove %s\n", best);
    }
    std::lock_guard<std::mutex> hold(Output_key);
    put_line(line);
}

}  // namespace dravona
