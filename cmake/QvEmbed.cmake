# qv_embed(<target> <group> BASE <dir> FILES <files...>)
# Compiles the files into <target> as a table reachable through
# `qv::embedded_<group>()` (see src/base/embedded.hpp); names are relative to BASE.
function(qv_embed target group)
  cmake_parse_arguments(E "" "BASE" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${group}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DGROUP=${group} -DBASE=${E_BASE}
            "-DFILES=${E_FILES}" -P ${PROJECT_SOURCE_DIR}/cmake/QvEmbedGen.cmake
    DEPENDS ${E_FILES} ${PROJECT_SOURCE_DIR}/cmake/QvEmbedGen.cmake
    COMMENT "Embedding ${group}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
