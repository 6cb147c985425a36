#include "interface/log.h"

namespace dravona {

std::atomic<int> LOG_ON{0};
std::FILE* stdlog = nullptr;
int log_initialized = 0;

}  // namespace dravona
