// Cutting command lines into words.
#pragma once

namespace tavrel {

// Cuts `text` in place into words at runs of blank, tab, line feed and carriage
// return; stores at most `capacity` word pointers and a null after the last.
// `words` must hold capacity + 1 entries. Returns the number of words stored.
int split_words(char* text, char* words[], int capacity);
void str_to_lower(char* text);

}  // namespace tavrel
