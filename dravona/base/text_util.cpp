/*
 * String helpers for the command readers: skipping, finding and trimming white space, cutting
 * tokens and separator-delimited fields into fixed buffers, case-insensitive comparison, a
 * range-checked integer read and a line reader that caps the line length. The token and field
 * readers return the point just past what they consumed, so callers can chain them along one
 * input.
 */
#include "base/text_util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dravona {

namespace {
// The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

const char* skipblanks(const char* s) {
    while (*s && is_space(*s)) ++s;
    return s;
}

char* skipblanks(char* s) {
    while (*s && is_space(*s)) ++s;
    return s;
}

const char* jmp2blanks(const char* s) {
    while (*s && !is_space(*s)) ++s;
    return s;
}

char* nonblankend(char* s) {
    char* end = s + std::strlen(s);
    while (end > s && is_space(end[-1])) --end;
    return end;
}

char* trim(char* s) {
    char* start = skipblanks(s);
    char* end = nonblankend(start);
    const std::size_t n = static_cast<std::size_t>(end - start);
    // memmove is needed because the kept text and its new place overlap: "  ab " moves "ab" to the
    // front with n 2.
    std::memmove(s, start, n);
    s[n] = 0;
    return s;
}

int isemptystring(const char* s) { return *skipblanks(s) == 0; }

const char* mystrchr(const char* s, int c) {
    for (;; ++s) {
        if (*s == static_cast<char>(c)) return s;
        if (*s == 0) return nullptr;
    }
}

const char* parsetoken(const char* s, char* token, std::size_t size) {
    s = skipblanks(s);
    const char* end = jmp2blanks(s);
    std::size_t n = static_cast<std::size_t>(end - s);
    // size must be at least 1. For "  go depth 5", the token is "go" and "depth 5" is returned.
    if (n > size - 1) n = size - 1;
    std::memcpy(token, s, n);
    token[n] = 0;
    return skipblanks(end);
}

const char* parse(const char* s, char sep, char* out, std::size_t size) {
    const char* hit = std::strchr(s, sep);
    const char* end = hit ? hit : s + std::strlen(s);
    std::size_t n = static_cast<std::size_t>(end - s);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, s, n);
    out[n] = 0;
    // For "a=b" with sep '=', out is "a" and "b" is returned.
    return hit ? hit + 1 : end;
}

int strcmp_ci(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        // The loop stops at the first difference or at the shared terminator and returns the
        // difference of the lowered characters.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

bool leading_int(const char* text, int lo, int hi, int* out) {
    const char* s = skipblanks(text);
    char* end;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // errno is cleared first so that a stale ERANGE is not taken for overflow. For " 42abc" with
    // range 1..100, *out becomes 42.
    if (end == s || errno == ERANGE || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool read_bounded_line(std::FILE* f, char* buf, std::size_t max, bool* cut) {
    std::size_t n = 0;
    int c = EOF;
    bool any = false;
    *cut = false;
    // Character by character, so that a zero byte in a binary file cannot
    // hide where the line ends.
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < max) buf[n++] = static_cast<char>(c);
        else *cut = true;
    }
    // buf needs max + 2 bytes: up to max characters, the newline and the terminator. An empty line
    // "\n" still returns true.
    if (c == '\n') buf[n++] = '\n';
    buf[n] = 0;
    return any;
}

}  // namespace dravona
