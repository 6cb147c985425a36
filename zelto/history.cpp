#include "history.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto {

namespace {

// Where the newest HISTORY_LINES lines of `text` begin; `text` is empty or
// ends with a line feed.
size_t newestLinesStart(const std::string& text) {
    if (text.empty()) return 0;
    // memrchr rather than rfind: it scans many bytes at a time.
    size_t feed = text.size() - 1;
    for (int lines = 1;; ++lines) {
        const void* before = memrchr(text.data(), '\n', feed);
        if (!before) return 0;
        feed = static_cast<size_t>(static_cast<const char*>(before) - text.data());
        if (lines == HISTORY_LINES) return feed + 1;
    }
}

// The history file open and locked for one change. A lock rather than a
// temporary file renamed over the history: a line that another session
// appends while the file is being cut cannot get lost, and the file keeps
// its inode, so a history kept elsewhere through a symbolic link stays there.
// Closing the file releases the lock.
class LockedHistory {
public:
    LockedHistory(const char* path, bool create) {
        // Without O_NONBLOCK, opening a pipe in the file's place would wait for a writer.
        const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        fd_ = open(path, O_RDWR | flags | (create ? O_CREAT : 0), 0600);
        // A history the user made read-only is still read, and never cut.
        if (fd_ < 0 && !create && (errno == EACCES || errno == EROFS)) fd_ = open(path, O_RDONLY | flags);
        if (fd_ < 0) return;
        // Only a regular file ends: a device such as /dev/zero never would.
        struct stat info;
        if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd_);
            fd_ = -1;
            return;
        }
        // Where the file system has no locks the history is still kept, as
        // it is right for one session at a time.
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LockedHistory() {
        if (fd_ >= 0) close(fd_);
    }
    LockedHistory(const LockedHistory&) = delete;
    LockedHistory& operator=(const LockedHistory&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Read in large blocks: the whole file is read again for every line.
    std::string readAll() const {
        constexpr size_t BLOCK = 1 << 16;
        std::string text;
        for (;;) {
            const size_t have = text.size();
            text.resize(have + BLOCK);
            const ssize_t n = pread(fd_, text.data() + have, BLOCK, static_cast<off_t>(have));
            text.resize(have + static_cast<size_t>(n > 0 ? n : 0));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return text;
        }
    }

    // Adds `entry` (whole lines, or nothing) to `text`, the whole file, and
    // cuts both back to the newest lines. A last line that something else
    // left without its line feed is ended first, so that it and the entry
    // stay two lines.
    void appendAndCut(std::string& text, const std::string& entry) const {
        std::string tail;
        if (!text.empty() && text.back() != '\n') tail = '\n';
        tail += entry;
        if (!writeAt(tail.data(), tail.size(), text.size())) return;
        text += tail;
        const size_t start = newestLinesStart(text);
        if (start == 0) return;
        text.erase(0, start);
        if (!writeAt(text.data(), text.size(), 0)) return;
        // A cut that fails leaves older text at the end, cut the next time.
        if (ftruncate(fd_, static_cast<off_t>(text.size())) != 0) return;
    }

private:
    bool writeAt(const char* data, size_t left, size_t offset) const {
        while (left > 0) {
            const ssize_t n = pwrite(fd_, data, left, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            offset += static_cast<size_t>(n);
            left -= static_cast<size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
};

}  // namespace

std::vector<std::string> HistoryFile::load() const {
    std::vector<std::string> lines;
    const LockedHistory file(path_.c_str(), false);
    if (!file.isOpen()) return lines;
    std::string text = file.readAll();
    file.appendAndCut(text, "");
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, begin, end - begin);
        begin = end + 1;
    }
    return lines;
}

void HistoryFile::add(const std::string& line) const {
    const LockedHistory file(path_.c_str(), true);
    if (!file.isOpen()) return;
    std::string text = file.readAll();
    file.appendAndCut(text, line + '\n');
}

}  // namespace zelto
