#include "tables_data.h"

namespace zelto {
#include "tables.inc"
}  // namespace zelto
