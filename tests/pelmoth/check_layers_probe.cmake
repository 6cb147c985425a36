# Tries check_layers.cmake on small scratch trees: every include form that
# reaches a higher folder, or names no folder, must be caught, and the forms
# that keep to the order must pass. Usage: cmake -DCHECK=<check_layers.cmake>
# -DWORK_DIR=<scratch folder> -P check_layers_probe.cmake
set(PROBE_ENGINE pelmoth)
set(PROBE_LAYERS base board eval book search interface)
include(${CMAKE_CURRENT_LIST_DIR}/../support/layer_probe.cmake)

layer_probe(base "#include \"search/own.h\"" TRUE)
layer_probe(base "#include <search/own.h>" TRUE)
layer_probe(board "#  include   <pelmoth/interface/own.h>" TRUE)
layer_probe(board "#include \"../search/own.h\"" TRUE)
layer_probe(eval "#include \"pelmoth/search/own.h\"" TRUE)
layer_probe(search "#include <base/own.h>" FALSE)
layer_probe(search "#include \"board/own.h\"" FALSE)
layer_probe(base "#include <vector>" FALSE)
layer_probe(base "#include <sys/types.h>" FALSE)
layer_probe_finish()
