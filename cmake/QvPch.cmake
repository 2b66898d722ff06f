# Precompiled headers: the JSON library and the standard headers nearly every
# file includes take a third to a half of a file's compile time, so they are
# parsed once per kind of target instead of once per file. One header set per
# kind; the first target of a kind compiles it and the others reuse it, which
# holds because targets of one kind share their flags (a library's -fPIC and an
# executable's -fPIE cannot share one).
# ccache cannot reuse objects built on a precompiled header across trees, so
# with a compiler launcher set the default is off.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(qv_pch_default OFF)
else()
  set(qv_pch_default ON)
endif()
option(QV_PCH "Precompile the headers nearly every file includes" ${qv_pch_default})

set(QV_PCH_BASE <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex>
    <optional> <string> <string_view> <thread> <vector> ${PROJECT_SOURCE_DIR}/src/base/json.hpp)
set(QV_PCH_lib ${QV_PCH_BASE})
set(QV_PCH_test ${QV_PCH_BASE} <gtest/gtest.h> <gmock/gmock.h>)
set(QV_PCH_gui ${QV_PCH_BASE} <QtWidgets>)
set(QV_PCH_gui_test ${QV_PCH_gui} <gtest/gtest.h> <gmock/gmock.h>)

# qv_pch(TARGET KIND): KIND is lib (the area libraries), test (the unit-test
# programs), gui or gui_test.
function(qv_pch target kind)
  if(NOT QV_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY qv_pch_owner_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${QV_PCH_${kind}})
    set_property(GLOBAL PROPERTY qv_pch_owner_${kind} ${target})
  endif()
endfunction()
