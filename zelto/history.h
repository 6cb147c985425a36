// The console's history file: one typed line per text line, the newest
// HISTORY_LINES of them. Several sessions started in the same folder (a GUI
// playing Zelto against Zelto) write it at once, so every change happens under
// an exclusive lock on the file.
#pragma once

#include <string>
#include <vector>

namespace zelto {

// The number of input lines the history keeps.
constexpr int HISTORY_LINES = 100;

class HistoryFile {
public:
    explicit HistoryFile(const char* path) : path_(path) {}

    // The kept lines, oldest first, after cutting the file down to them. A
    // missing or unreadable file, or anything but a regular file (a device or
    // a pipe would never end or never answer), gives none.
    std::vector<std::string> load() const;

    // Appends one line and cuts the file back to the newest lines. A path that
    // holds anything but a regular file is left alone.
    void add(const std::string& line) const;

private:
    std::string path_;
};

}  // namespace zelto
