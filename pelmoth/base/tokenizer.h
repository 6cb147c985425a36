// Cuts a command text into words at one separator character, writing a NUL
// over each separator it stops at.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace pelmoth {

struct Tokenizer {
    char* text = nullptr;
    u32 length = 0;  // of the text when the tokenizer was set up
    u32 cursor = 0;  // next unread character
    char separator = ' ';
};

void tokenizer_init(Tokenizer& t, char* text, char separator);
bool tokenizer_done(const Tokenizer& t);
// The next word; an empty text at the end. Only separators directly before a
// word are skipped; a newline ends a word.
char* next_token(Tokenizer& t);

// A word read as a number the way strtol reads base 10 (no digits: 0), held
// within the 32-bit range.
i32 word_number(const char* word);

// Joins a non-empty word onto `out` (of `size` bytes) after a blank, keeping at
// most `max_word` of its characters; what does not fit is cut off.
void append_word(char* out, size_t size, const char* word, size_t max_word = 1023);

}  // namespace pelmoth
