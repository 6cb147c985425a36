// The ini reader's line handling: what counts as a line and what a key sees.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interface/ini_file.h"
#include "base/text_util.h"

namespace dravona {
namespace {

int read_number(const char* value, void* variable) {
    char* end;
    const long n = std::strtol(value, &end, 10);
    if (end == value) return 0;
    *static_cast<int*>(variable) = static_cast<int>(n);
    return 1;
}

// Feeds the text to the reader with a table of keys a..f; the values read go
// to got[], -1 where a key was not seen.
int process(const std::string& text, int got[6]) {
    static const char* const keys[6] = {"a", "b", "c", "d", "e", "f"};
    ini_entry table[7];
    for (int i = 0; i < 6; ++i) {
        got[i] = -1;
        table[i] = {keys[i], &got[i], read_number, "bad value", 0};
    }
    table[6] = {nullptr, nullptr, nullptr, nullptr, 0};
    std::FILE* f = std::tmpfile();
    if (!f) return -1;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    std::FILE* const no_echo[1] = {nullptr};
    const int ok = finifile_process(f, table, no_echo);
    std::fclose(f);
    return ok;
}

TEST(DravonaIniLines, LineEdgesKeepEveryKey) {
    // The tail of an over-long comment would be refused as an unknown key if
    // it counted as a line; a zero byte must not hide the line after it.
    const std::string padded_e = "e = 5" + std::string(1023 - 5, ' ');
    const std::string text = "a = 1\r\n"
                             "; " + std::string(2000, 'x') + " zz = 9\n"
                             "b = 2" + std::string(1, '\0') + "junk\n"
                             "c = 3\n"
                             + padded_e + "\n"                      // exactly the longest kept line
                             "d = 4" + std::string(1100, ' ') + "tail\n"   // cut: the tail is dropped
                             "f = 6";                               // no newline at the end
    int got[6];
    EXPECT_EQ(process(text, got), 1);
    const int want[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << "key " << "abcdef"[i];
}

TEST(DravonaIniLines, EmptyFileAndUnknownKey) {
    int got[6];
    EXPECT_EQ(process("", got), 1);
    EXPECT_EQ(got[0], -1);
    // An over-long line's tail is not a line of its own, but its head is.
    EXPECT_EQ(process("zz" + std::string(1030, ' ') + "a = 1\n", got), 0);
    EXPECT_EQ(got[0], -1);
}

TEST(DravonaIniLines, LeadingIntegerWithinItsRange) {
    struct Case {
        const char* text;
        int lo, hi;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {" \t42 and more", -5, 50, true, 42},
        {"-5", -5, 50, true, -5},
        {"50", -5, 50, true, 50},
        {"51", -5, 50, false, 0},
        {"-6", -5, 50, false, 0},
        {"2147483647", INT_MIN, INT_MAX, true, INT_MAX},
        {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
        {"2147483648", INT_MIN, INT_MAX, false, 0},
        {"99999999999999999999999", INT_MIN, INT_MAX, false, 0},
        {"", INT_MIN, INT_MAX, false, 0},
        {"   ", INT_MIN, INT_MAX, false, 0},
        {"x1", INT_MIN, INT_MAX, false, 0},
    };
    for (const Case& c : cases) {
        int v = 7;
        EXPECT_EQ(leading_int(c.text, c.lo, c.hi, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 7) << c.text;   // untouched when refused
    }
}

}  // namespace
}  // namespace dravona
