// Option words read by the lower layers (move text); the front end sets them.
#pragma once

#include <atomic>

namespace pelmoth {

// "UCI_Chess960": castling moves are written with the rook's square as target.
inline std::atomic<bool> option_chess960{false};

}  // namespace pelmoth
