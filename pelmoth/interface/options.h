// The UCI options: their announcement lines and "setoption".
#pragma once

#include "base/tokenizer.h"

namespace pelmoth {

constexpr int OPTION_NAME_SIZE = 256;    // names keep 255 characters
constexpr int OPTION_VALUE_SIZE = 1024;  // values keep 1023 characters

// The option lines of "uci", up to but not including "Clear Hash".
void print_uci_options();
// Applies one option; an unknown name is ignored. `value` is null for the
// button "Clear Hash". The caller makes sure no search runs.
void set_option(const char* name, const char* value);
// "setoption name <words> [value <words>]".
void command_setoption(Tokenizer& t);

}  // namespace pelmoth
