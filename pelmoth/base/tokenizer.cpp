/*
 * Cuts a command text into words in place and reads numbers from them; each next_token call
 * resumes at the cursor, which the previous call left just past the NUL it wrote.
 */
#include "base/tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmoth {

void tokenizer_init(Tokenizer& t, char* text, char separator) {
    t.text = text;
    t.length = static_cast<u32>(std::strlen(text));
    t.cursor = 0;
    t.separator = separator;
}

bool tokenizer_done(const Tokenizer& t) { return t.cursor >= t.length; }

char* next_token(Tokenizer& t) {
    if (tokenizer_done(t)) return t.text + t.length;
    char* p = t.text + t.cursor;
    if (*p == 0) {
        ++t.cursor;
        return p;
    }
    while (*p == t.separator) ++p;
    // Only separators were left, so the empty word at the NUL is returned and the cursor moves
    // past the length, which makes tokenizer_done true.
    if (*p == 0) {
        t.cursor = static_cast<u32>(p - t.text) + 1;
        return p;
    }
    char* start = p;
    while (*p && *p != t.separator && *p != '\n') ++p;
    *p = 0;
    t.cursor = static_cast<u32>(p - t.text) + 1;
    return start;
}

i32 word_number(const char* word) {
    const long v = std::strtol(word, nullptr, 10);
    return static_cast<i32>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void append_word(char* out, size_t size, const char* word, size_t max_word) {
    const size_t used = std::strlen(out);
    // Nothing is written for an empty word, or when out has no room left beside its NUL.
    if (!*word || used + 1 >= size) return;
    std::snprintf(out + used, size - used, used ? " %.*s" : "%.*s", static_cast<int>(max_word), word);
}

}  // namespace pelmoth
