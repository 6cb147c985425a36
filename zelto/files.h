// File services: the line reader over a library stream, the ini file and the
// directory helpers.
#pragma once

#include <cstdio>

#include "refstring.h"

namespace zelto {

class FileStream {
public:
    explicit FileStream(FILE* file) : file_(file) {}
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    // The next line without its line end; none at the end of the file.
    RefString readLine();
    void flush() { std::fflush(file_); }
    void put(const char* text) { std::fputs(text, file_); }
    FILE* file() const { return file_; }

private:
    FILE* file_;
    char* buffer_ = nullptr;
    unsigned capacity_ = 0;
};

class IniFile {
public:
    ~IniFile();
    bool read(const char* path);
    void set(const RefString& key, const RefString& value);
    const RefString* get(const char* key) const;
    const char* getDefault(const char* key, const char* fallback) const;
    void dump() const;
    unsigned count() const { return count_; }

private:
    struct Pair {
        RefString key, value;
    };
    Pair* pairs_ = nullptr;
    unsigned count_ = 0, capacity_ = 0;
};

namespace FileSystem {
const char* getCwd();
bool changeDir(const char* path);
bool mkdir(const char* path, int mode);
bool exists(const char* path);
}  // namespace FileSystem

}  // namespace zelto
