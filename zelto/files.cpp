/*
 * Reads text files line by line into a doubling buffer, parses key=value lines into an ini table,
 * and wraps a few POSIX directory calls. IniFile::read hands each readLine result, split at the
 * first '=' and trimmed, to set, which replaces the value of a key already present; get and
 * getDefault search the table linearly.
 */
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "log.h"

namespace zelto {

FileStream::~FileStream() { std::free(buffer_); }

RefString FileStream::readLine() {
    // The buffer is allocated on first use and freed at the end of the file, so a stream read to
    // its end starts again at 128 bytes.
    if (!buffer_) {
        capacity_ = 128;
        buffer_ = static_cast<char*>(std::malloc(capacity_));
        if (!buffer_) return RefString();
    }
    unsigned n = 0;
    buffer_[0] = 0;
    for (;;) {
        if (!std::fgets(buffer_ + n, static_cast<int>(capacity_ - n), file_)) {
            if (n == 0) {
                std::free(buffer_);
                buffer_ = nullptr;
                capacity_ = 0;
                return RefString();
            }
            return RefString(buffer_, n);
        }
        n += static_cast<unsigned>(std::strlen(buffer_ + n));
        if (n > 0 && (buffer_[n - 1] == '\n' || buffer_[n - 1] == '\r')) {
            while (n > 0 && (buffer_[n - 1] == '\n' || buffer_[n - 1] == '\r')) --n;
            return RefString(buffer_, n);
        }
        if (std::feof(file_)) return RefString(buffer_, n);
        // Grows once the buffer is at least half full: with 128 bytes, a full read of 127
        // characters gives 127 + 1 >= 64, and the buffer doubles to 256.
        if (n + 1 >= capacity_ / 2) {
            char* grown = static_cast<char*>(std::realloc(buffer_, capacity_ * 2));
            if (!grown) {
                logError("out of memory allocating %i bytes\n", capacity_ * 2);
                return RefString();
            }
            buffer_ = grown;
            capacity_ *= 2;
        } else {
            // A short read without a line end: a zero byte inside the line.
            logInfo("??n=%i, size=%i, line=%s\n", static_cast<int>(n), static_cast<int>(capacity_), buffer_);
        }
    }
}

IniFile::~IniFile() { delete[] pairs_; }

bool IniFile::read(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    {
        FileStream in(f);
        for (RefString line = in.readLine(); !line.isNone(); line = in.readLine()) {
            const char* text = line.c_str();
            // Empty lines, lines starting with '#' and lines without '=' are skipped; only spaces
            // are trimmed, so tabs stay in keys and values.
            if (!*text || *text == '#') continue;
            const char* eq = std::strchr(text, '=');
            if (!eq) continue;
            auto trimmed = [](const char* a, const char* b) {
                while (a < b && *a == ' ') ++a;
                while (b > a && b[-1] == ' ') --b;
                return RefString(a, static_cast<unsigned>(b - a));
            };
            const RefString value = trimmed(eq + 1, text + line.size());
            // A line whose '=' is its last character sets nothing.
            if (eq[1] == 0) continue;
            set(trimmed(text, eq), value);
        }
    }
    // FileStream does not close the file; its buffer is freed when the inner block ends, before
    // fclose.
    std::fclose(f);
    return true;
}

void IniFile::set(const RefString& key, const RefString& value) {
    if (key.isNone() || value.isNone()) return;
    for (unsigned i = 0; i < count_; ++i)
        if (pairs_[i].key.equals(key.c_str())) {
            pairs_[i].value = value;
            return;
        }
    // Capacity doubles with a minimum of 4: 0, 4, 8, 16. Pairs move to the new array by
    // assignment.
    if (count_ == capacity_) {
        unsigned cap = capacity_ * 2;
        if (cap < count_ + 1) cap = count_ + 1;
        if (cap < 4) cap = 4;
        Pair* grown = new Pair[cap];
        for (unsigned i = 0; i < count_; ++i) grown[i] = pairs_[i];
        delete[] pairs_;
        pairs_ = grown;
        capacity_ = cap;
    }
    pairs_[count_].key = key;
    pairs_[count_].value = value;
    ++count_;
}

// The result points into the pair array, so a later set that grows the array invalidates it.
const RefString* IniFile::get(const char* key) const {
    for (unsigned i = 0; i < count_; ++i)
        if (pairs_[i].key.equals(key)) return &pairs_[i].value;
    return nullptr;
}

const char* IniFile::getDefault(const char* key, const char* fallback) const {
    const RefString* v = get(key);
    return v ? v->c_str() : fallback;
}

void IniFile::dump() const {
    for (unsigned i = 0; i < count_; ++i) std::printf("%s=%s\n", pairs_[i].key.c_str(), pairs_[i].value.c_str());
}

namespace FileSystem {

const char* getCwd() {
    // One static buffer, overwritten by each call; it holds an empty string when getcwd fails, for
    // example on a path too long for it.
    static char buffer[256];
    if (!::getcwd(buffer, sizeof(buffer))) buffer[0] = 0;
    return buffer;
}

bool changeDir(const char* path) { return path && ::chdir(path) == 0; }

bool mkdir(const char* path, int mode) {
    if (!path) return false;
    // A path that already exists counts as success.
    if (::mkdir(path, static_cast<mode_t>(mode)) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "FileSystem: error %i creating directory '%s'\n", errno, path);
    return false;
}

bool exists(const char* path) {
    // Tests by opening for reading, so a file that exists but cannot be read gives false.
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace FileSystem

}  // namespace zelto
