/*
 * Defines the shared records and the command-line switches; the switches start at 0.
 */
#include "settings.h"

namespace tavrel {

settings_block settings;
search_control_block search_control;
int cpu_time_flag;
int pgn_flag;
int quiet_flag;
int help_flag;

}  // namespace tavrel
