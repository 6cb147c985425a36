/*
 * Cuts command lines in place into words and lower-cases text.
 */
#include "text.h"

#include <cctype>

namespace tavrel {

int split_words(char* text, char* words[], int capacity) {
    int n = 0;
    char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') *p++ = '\0';
        // Text past `capacity` words is left unstored.
        if (!*p || n == capacity) break;
        words[n++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    }
    words[n] = nullptr;
    return n;
}

void str_to_lower(char* text) {
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

}  // namespace tavrel
