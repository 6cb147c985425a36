// The xboard pause as the search sees it.
#pragma once

namespace dravona {

// Blocks the calling search thread until "resume" releases the pause lock.
void xb_pause();

}  // namespace dravona
