// The line reader over a library stream: line ends, long lines, a last line
// without an end, and a zero byte inside a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "log.h"

namespace {

// The lines FileStream::readLine returns for `bytes`, and what it logged.
struct Read {
    std::vector<std::string> lines;
    std::string log;
};

Read readAll(const std::string& bytes) {
    FILE* in = std::tmpfile();
    FILE* log = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), in);
    std::rewind(in);
    FILE* oldLog = zelto::logStream.exchange(log);
    Read r;
    {
        zelto::FileStream stream(in);
        for (zelto::RefString line = stream.readLine(); !line.isNone(); line = stream.readLine())
            r.lines.emplace_back(line.c_str(), line.size());
    }
    zelto::logStream.store(oldLog);
    std::rewind(log);
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof(buf), log);
    r.log.assign(buf, n);
    std::fclose(in);
    std::fclose(log);
    return r;
}

TEST(FileStream, LineEndsAndLongLines) {
    const std::string longLine(300, 'x');  // past two doublings of the 128-byte buffer
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nbc\r\nd\n", {"a", "bc", "d"}},
        {"\n\nlast", {"", "", "last"}},
        {longLine + "\n" + longLine, {longLine, longLine}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const Read r = readAll(c.bytes);
        EXPECT_EQ(r.lines, c.lines) << c.bytes;
        EXPECT_EQ(r.log, "") << c.bytes;
    }
}

// A zero byte ends the text fgets hands back before the line end: the reader
// says so ("??n=..." with the length, the buffer size and the text) and reads
// on to the line end.
TEST(FileStream, ZeroByteInsideALineIsReported) {
    const Read r = readAll(std::string("ab\0cd\nef\n", 9));
    EXPECT_EQ(r.log, "??n=2, size=128, line=ab\n");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"abef"}));
}

}  // namespace
