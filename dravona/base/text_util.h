// Small text helpers shared by the command readers. White space is what
// isspace calls space.
#pragma once

#include <cstddef>
#include <cstdio>

namespace dravona {

const char* skipblanks(const char* s);
char* skipblanks(char* s);
// The first white-space character, or the end.
const char* jmp2blanks(const char* s);
// Just after the last non-blank character.
char* nonblankend(char* s);
// Removes leading and trailing white space in place.
char* trim(char* s);
int isemptystring(const char* s);
// The first occurrence of c; the terminator is found only when c is 0.
const char* mystrchr(const char* s, int c);

constexpr std::size_t TOKEN_SIZE = 256;   // tokens are cut at 255 characters
// Copies the next blank-delimited token (cut to size - 1 characters) and
// returns the text after it and the blanks behind it.
const char* parsetoken(const char* s, char* token, std::size_t size = TOKEN_SIZE);

constexpr std::size_t PARSE_SIZE = 1024;
// Copies the text before the first `sep` (cut to size - 1 characters); returns
// the text after the separator, or the end when there is none.
const char* parse(const char* s, char sep, char* out, std::size_t size = PARSE_SIZE);

// A leading decimal integer (after white space) within lo..hi; what follows
// it is not read. False, with *out untouched, when there is none in range.
bool leading_int(const char* text, int lo, int hi, int* out);

// Reads one line of at most max characters into buf (max + 2 bytes), with
// its newline; a longer line is read to its end, the rest dropped and *cut
// set. False at the end of the file with nothing read.
bool read_bounded_line(std::FILE* f, char* buf, std::size_t max, bool* cut);

// Compares with both sides lowered.
int strcmp_ci(const char* a, const char* b);

}  // namespace dravona
