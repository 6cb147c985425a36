// Temporary files and book records for the book, book maker and EPD tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/book.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {

// A fresh path in the test's temporary folder; the file is removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& tag) {
        static int serial = 0;
        // The process id keeps tests that CTest runs side by side apart.
        path_ = ::testing::TempDir() + "pelmoth_" + tag + "_" + std::to_string(::getpid()) + "_" +
                std::to_string(++serial);
        std::remove(path_.c_str());
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* c_str() const { return path_.c_str(); }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_native_book(const std::string& path, const std::vector<BookEntry>& entries) {
    std::string bytes;
    for (const BookEntry& e : entries) {
        unsigned char raw[BOOK_RECORD_BYTES];
        encode_native(e, raw);
        bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
    }
    write_text(path, bytes);
}

inline std::vector<BookEntry> read_native_book(const std::string& path) {
    const std::string bytes = read_bytes(path);
    std::vector<BookEntry> out;
    for (size_t i = 0; i + BOOK_RECORD_BYTES <= bytes.size(); i += BOOK_RECORD_BYTES)
        out.push_back(decode_native(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
    return out;
}

// One Polyglot record: key, move word (to, from << 6, promotion << 12), weight.
inline std::string polyglot_record(u64 key, int from, int to, int promotion, int weight) {
    std::string r;
    for (int i = 7; i >= 0; --i) r.push_back(static_cast<char>((key >> (8 * i)) & 0xFF));
    const u32 m = static_cast<u32>(to | from << 6 | promotion << 12);
    r.push_back(static_cast<char>(m >> 8));
    r.push_back(static_cast<char>(m & 0xFF));
    r.push_back(static_cast<char>(weight >> 8));
    r.push_back(static_cast<char>(weight & 0xFF));
    r.append(4, '\0');
    return r;
}

// Runs `body` and gives what it printed.
template <class F>
std::string printed(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace pelmoth_test
