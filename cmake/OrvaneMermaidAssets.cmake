# The chat's diagram page and the library that draws on it. The page is ours
# (assets/vendor/); the library comes from the npm package mermaid, fetched by
# the project's script (pinned version and checksum) into the build folder,
# and both are compiled into `target` as ":/assets/vendor/...". Nothing of the
# library is kept in the source tree.

function(orvane_mermaid_assets target)
  set(dir ${CMAKE_BINARY_DIR}/mermaid)
  set(package ${dir}/mermaid)
  set(fetch ${CMAKE_SOURCE_DIR}/scripts/mermaid/fetch_mermaid.sh)
  set(library ${package}/package/dist/mermaid.min.js)
  set(staged ${dir}/assets/vendor/mermaid.min.js)

  add_custom_command(OUTPUT ${library}
    COMMAND bash ${fetch} ${package}
    DEPENDS ${fetch}
    COMMENT "Fetching the diagram library (npm mermaid)"
    VERBATIM)
  add_custom_command(OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E copy ${library} ${staged}
    DEPENDS ${library}
    VERBATIM)
  set_source_files_properties(${staged} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} "orvane_mermaid_library" PREFIX "/" BASE ${dir} FILES ${staged})
  qt_add_resources(${target} "orvane_mermaid_page" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
    FILES ${CMAKE_SOURCE_DIR}/assets/vendor/mermaid_diagram.html)
endfunction()
