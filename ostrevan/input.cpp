// POSIX implementation: poll with a zero timeout plus FIONREAD on descriptor 0.
// The C stream is never used for input, so no bytes can hide in its buffer.
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ostrevan {

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 16;
char buffer[BUFFER_SIZE];
std::size_t head = 0, tail = 0;
bool at_end = false;

void compact() {
    if (head == 0) return;
    std::memmove(buffer, buffer + head, tail - head);
    tail -= head;
    head = 0;
}

// Reads what standard input offers; blocks only when `block` is set.
void fill(bool block) {
    if (at_end) return;
    compact();
    if (tail == BUFFER_SIZE) return;
    std::size_t want = BUFFER_SIZE - tail;
    if (!block) {
        pollfd pfd{0, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) return;
        // Readable with nothing pending is the end of input: the read below meets it.
        int pending = 0;
        if (ioctl(0, FIONREAD, &pending) == 0 && pending > 0 && std::size_t(pending) < want) want = std::size_t(pending);
    }
    for (;;) {
        const ssize_t n = read(0, buffer + tail, want);
        if (n > 0) {
            tail += std::size_t(n);
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        at_end = true;
        return;
    }
}

bool newline_buffered() { return std::memchr(buffer + head, '\n', tail - head) != nullptr; }

}  // namespace

std::size_t input_available() {
    fill(false);
    if (tail > head) return tail - head;
    return at_end ? 1 : 0;
}

bool input_line_ready() {
    fill(false);
    return newline_buffered() || at_end || tail - head == BUFFER_SIZE;
}

bool read_input_line(std::string& line, std::size_t cap) {
    line.clear();
    bool got_any = false;
    for (;;) {
        char* start = buffer + head;
        const std::size_t avail = tail - head;
        char* nl = static_cast<char*>(std::memchr(start, '\n', avail));
        const std::size_t take = nl ? std::size_t(nl - start) : avail;
        if (take) got_any = true;
        if (line.size() < cap) line.append(start, std::min(take, cap - line.size()));
        head += take;
        if (nl) {
            ++head;
            break;
        }
        if (at_end) {
            if (!got_any) return false;
            break;
        }
        fill(true);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace ostrevan
