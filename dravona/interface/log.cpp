/*
 * Defines the log switch, stream and settings. The open, init, done and write calls do nothing,
 * and open and init return 0.
 */
#include "interface/log.h"

namespace dravona {

std::atomic<int> LOG_ON{0};
std::FILE* stdlog = nullptr;
int log_initialized = 0;
char LOGPATH[LOGPATH_SIZE] = "";
int Max_logs = 10;

int log_open(const char*, int) { return 0; }
int log_init(const char*) { return 0; }
void log_done() {}
void log_string(const char*) {}

}  // namespace dravona
