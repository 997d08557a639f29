# Build-speed and warning helpers shared by every target.

find_program(ORVANE_CCACHE ccache)
if(ORVANE_CCACHE)
  # Precompiled headers and ccache only agree when the time stamps of the
  # header are not part of the hash.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${ORVANE_CCACHE})
endif()

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wno-missing-field-initializers
    # Unity batches and coroutine frames trip this on anonymous-namespace
    # helpers that are in fact file-local.
    -Wno-subobject-linkage)
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every folder below `dir` with sources becomes part of the target; new files
# are picked up at the next build without touching this list.
function(orvane_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

function(orvane_unity target)
  if(ORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# One precompiled header for Qt, QCoro and the standard library, built once and
# reused by the app library and every test program.
add_library(orvane_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_precompile_headers(orvane_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/orvane_pch.h)
target_compile_options(orvane_pch PRIVATE -Winvalid-pch)

function(orvane_use_pch target)
  target_precompile_headers(${target} REUSE_FROM orvane_pch)
endfunction()

macro(orvane_pch_links)
  target_link_libraries(orvane_pch PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent Qt6::Svg
    QCoro6::Core QCoro6::Network)
endmacro()
