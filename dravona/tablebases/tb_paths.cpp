/*
 * Keeps directory lists as malloc'ed arrays of strdup'ed strings ended by a null entry. Adding
 * splits the text on ";" (strtok_r skips empty pieces) and grows the array by one entry per piece.
 * Done frees every string and then the array.
 */
#include "tablebases/tb_paths.h"

#include <cstdlib>
#include <cstring>

namespace dravona {

char** tbpaths_init() {
    char** list = static_cast<char**>(std::malloc(sizeof(char*)));
    if (list) list[0] = nullptr;
    return list;
}

int tbpaths_count(char* const* list) {
    int n = 0;
    while (list && list[n]) ++n;
    return n;
}

char** tbpaths_add(char** list, const char* text) {
    if (!list) return nullptr;
    char* copy = strdup(text ? text : "");
    // If the working copy cannot be made, the list is returned unchanged.
    if (!copy) return list;
    char* save = nullptr;
    for (char* piece = strtok_r(copy, ";", &save); piece; piece = strtok_r(nullptr, ";", &save)) {
        int n = tbpaths_count(list);
        char* dup = strdup(piece);
        if (!dup) break;
        // n + 2 leaves room for the new entry and the null end.
        char** grown = static_cast<char**>(std::realloc(list, sizeof(char*) * (n + 2)));
        // When the list cannot grow, the whole list is freed and null is returned, so the caller
        // must not use the old pointer.
        if (!grown) {
            std::free(dup);
            tbpaths_done(list);
            list = nullptr;
            break;
        }
        list = grown;
        list[n] = dup;
        list[n + 1] = nullptr;
    }
    std::free(copy);
    return list;
}

void tbpaths_done(char** list) {
    if (!list) return;
    for (char** p = list; *p; ++p) std::free(*p);
    std::free(list);
}

}  // namespace dravona
