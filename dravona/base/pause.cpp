#include "base/pause.h"

namespace dravona {

void xb_pause() {}

}  // namespace dravona
