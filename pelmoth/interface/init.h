// Builds every start-up table in the order the engine needs them.
#pragma once

namespace pelmoth {

void init_engine_tables();

}  // namespace pelmoth
