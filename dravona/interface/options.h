// The GUI option tables (xboard "option", UCI "setoption"), their
// announcement to the GUI, and the saved options "saved.ini".
#pragma once

#include <cstddef>

namespace dravona {

constexpr const char* SAVED_INI = "saved.ini";

// The largest memory figure, in megabytes, the engine announces ("Hash") and
// takes from the GUI ("memory"): beyond it a request is cut to it.
constexpr int HASH_MB_MAX = 1024;

enum : int {
    OPT_BUTTON = 1, OPT_SAVE = 2, OPT_CHECK = 4, OPT_STRING = 5, OPT_SPIN = 6,
    OPT_COMBO = 7, OPT_SLIDER = 8, OPT_FILE = 9, OPT_PATH = 10
};

// Where an option's value lives.
struct opt_variable {
    enum Kind { NONE, INT, ATOMIC_INT, TEXT } kind;
    void* p;
    std::size_t size;   // room of a text
};

struct opt_range {
    int min, max;                  // spins and sliders
    int count;                     // combos
    const char* const* texts;
    const int* values;
};

struct option_entry;
// A setter gives 1 when it took the value, 0 when it did not know it, and
// OPTION_REFUSED when it refused it and told the user why.
using opt_setter = int (*)(const option_entry* row, const char* value);
constexpr int OPTION_REFUSED = -1;

struct option_entry {
    const char* name;
    opt_setter setter;
    int type;
    opt_variable variable;
    opt_range range;
};

extern const option_entry opt_list[];       // xboard
extern const option_entry uci_opt_list[];   // UCI

const option_entry* get_option_list(int gui_mode);
// Sets one option by name; 1 when it was found and accepted.
int option_process(const char* name, const char* value);
// Announces every option of the mode's table.
void option_informGUI();
int option_savethem();
// Reads "saved.ini"; 1 when every name was known.
int option_restorethem();

}  // namespace dravona
