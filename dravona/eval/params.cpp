#include "eval/params.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/gui_output.h"
#include "base/staged_file.h"
#include "eval/derived_tables.h"
#include "eval/param_file.h"
#include "eval/param_limit.h"

namespace dravona {

#define PARAM(name, value) i32 name = value;
#include "eval/param_list.inc"
#undef PARAM

namespace {
struct param_default {
    i32* variable;
    i32 value;
};
const param_default Defaults[PARAM_COUNT] = {
#define PARAM(name, value) {&name, value},
#include "eval/param_list.inc"
#undef PARAM
};
}  // namespace

param_row paramlist[PARAM_COUNT + 1] = {
#define PARAM(name, value) {#name, &name, proc_int, "Error in (" #name ")", 0},
#include "eval/param_list.inc"
#undef PARAM
    {nullptr, nullptr, nullptr, nullptr, 0},
};

i32 Evp[EVP_MAX];
i32 EV_N = 0;

int proc_int(const char* text, i32* variable) {
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // A value beyond the limit is refused like one that is not a number: the
    // evaluation is only sound for parameters within it.
    if (end == text || errno == ERANGE || !param_in_range(v)) return 0;
    *variable = static_cast<i32>(v);
    return 1;
}

void evp_default() {
    for (const param_default& d : Defaults) *d.variable = d.value;
    EV_N = evp_var2vector();
}

int evp_var2vector() {
    int k = 0;
    for (const param_row* r = paramlist; r->name; ++r)
        if (r->flag && k < static_cast<int>(EVP_MAX)) Evp[k++] = *r->variable;
    return k;
}

// A value beyond the limit is clamped, in the vector too, so that a caller
// stepping the vector sees where it stopped.
int evp_vector2var() {
    int k = 0;
    for (param_row* r = paramlist; r->name; ++r)
        if (r->flag && k < static_cast<int>(EVP_MAX)) {
            Evp[k] = held(Evp[k]);
            *r->variable = Evp[k++];
        }
    post_loading_init();
    return k;
}

int ini_set_parameter_value(param_row* table, const char* name, const char* value) {
    if (!name) return 0;
    for (param_row* r = table; r->name; ++r)
        if (std::strcmp(r->name, name) == 0) return r->reader(value, r->variable);
    return 0;
}

int set_parameter_value(const char* name, const char* value) {
    return ini_set_parameter_value(paramlist, name, value);
}

// Written to a temporary beside the file and renamed over it, so that a
// reader never sees half a file.
void saveevp_var(const char* path) {
    staged_file out;
    if (!out.open(path)) {
        xbsnd_printf("Error in handling file %s\n", path);
        return;
    }
    std::FILE* f = out.stream();
    int n = 0;
    for (const param_row* r = paramlist; r->name; ++r, ++n)
        std::fprintf(f, "%s %s %d\n", r->name, r->flag ? "~" : "=", *r->variable);
    if (!out.commit()) {
        xbsnd_printf("Error in handling file %s\n", path);
        return;
    }
    xbsnd_printf("Evaluation parameters (N=%d) saved to %s\n", n, path);
}

int loadevp_var(const char* path) {
    xbsnd_printf("Initialization of Evaluation Parameters from %s...\n", path);
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        xbsnd_printf("telluser Dravona could not open parameter initialization file %s\n", path);
        return 0;
    }
    xbsnd_printf("Opened: %s\n", path);
    const int ok = param_file_process(f, path, paramlist);
    std::fclose(f);
    if (ok) return 1;
    xbsnd_printf("telluser Dravona had problems with eval parameter initialization in %s\n", path);
    return 0;
}

int isemptyline(const char* text) {
    if (!text) return 1;
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

}  // namespace dravona
