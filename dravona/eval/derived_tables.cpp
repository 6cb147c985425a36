#include "eval/derived_tables.h"

#include "eval/material.h"

namespace dravona {

void post_loading_init() { material_values_init(); }
void center_tropic_init() {}
void h1a8_tropic_init() {}

}  // namespace dravona
