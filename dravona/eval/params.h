// The named evaluation parameters: one process-wide integer each, the table
// that fixes their order and names, the parameter file and the tuning vector
// that carries the flagged parameters to the fitting.
#pragma once

#include "base/types.h"

namespace dravona {

#define PARAM(name, value) extern i32 name;
#include "eval/param_list.inc"
#undef PARAM

constexpr u32 PARAM_COUNT = 398;
constexpr u32 EVP_MAX = 200;   // room of the tuning vector

// One row of the parameter table; a row with a null name ends it. The flag
// says that the most recently loaded file gave the value after a '~'.
struct param_row {
    const char* name;
    i32* variable;
    int (*reader)(const char* text, i32* variable);
    const char* error_text;
    int flag;
};

extern param_row paramlist[PARAM_COUNT + 1];

// The tuning vector: the values of the flagged parameters in table order.
extern i32 Evp[EVP_MAX];
extern i32 EV_N;

// Parses the value text as one decimal integer; 1 when accepted, which needs
// a value within +-PARAM_LIMIT (eval/param_limit.h).
int proc_int(const char* text, i32* variable);

void evp_default();
int evp_var2vector();
// Values of the vector beyond +-PARAM_LIMIT are clamped to it.
int evp_vector2var();
int ini_set_parameter_value(param_row* table, const char* name, const char* value);
int set_parameter_value(const char* name, const char* value);
void saveevp_var(const char* path);
int loadevp_var(const char* path);

// 1 when the text is null or holds only blanks.
int isemptyline(const char* text);

}  // namespace dravona
