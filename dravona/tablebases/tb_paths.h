// Lists of directories searched for tablebase files, ended by a null entry.
#pragma once

namespace dravona {

char** tbpaths_init();
// Appends every non-empty ";"-separated piece of the text. Gives the list
// (which may have moved), or null when the list was null or could not grow.
char** tbpaths_add(char** list, const char* text);
void tbpaths_done(char** list);
int tbpaths_count(char* const* list);

}  // namespace dravona
