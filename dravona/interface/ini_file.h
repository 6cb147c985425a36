// The ini file "dravona.ini.txt": its key table, its reader and the built-in
// defaults it overrides.
#pragma once

#include <cstdio>

namespace dravona {

constexpr const char* INI_FILENAME = "dravona.ini.txt";

// One key = value row. The reader parses the value text into the variable
// and answers 1 when it accepts it. A null key ends a table.
using ini_reader = int (*)(const char* value, void* variable);
struct ini_entry {
    const char* key;
    void* variable;
    ini_reader reader;
    const char* error_text;
    int flag;   // 1 when the value followed '~', 0 after '='
};

constexpr int INI_KEYS = 47;
extern const ini_entry cmdlist[INI_KEYS + 1];

// Sets the built-in defaults.
void parameters_default();

int inifile_init(const char* name);
// Reads the open ini file with the table; 1 when every line was accepted.
int inifile_process(ini_entry* table);
void inifile_done();

// Reads key = value lines from f against the table, echoing each accepted
// pair to the null-ended list of streams; 1 when every line was accepted.
int finifile_process(std::FILE* f, ini_entry* table, std::FILE* const* echo);

// Applies the ponder setting; 0 for a value other than 0, 1 or 2.
int ponder_style(int style);

}  // namespace dravona
