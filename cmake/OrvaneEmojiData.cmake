# The emoji shortcode table of the chat's markdown: fetched from the npm
# package gemoji by the project's script (pinned version and checksum) and
# turned into a generated C++ source in the build folder, compiled into
# `target`. Nothing of the emoji data is kept in the source tree.

find_program(ORVANE_NODE node REQUIRED)

function(orvane_emoji_data target)
  set(dir ${CMAKE_BINARY_DIR}/emoji)
  set(package ${dir}/gemoji)
  set(fetch ${CMAKE_SOURCE_DIR}/scripts/emoji/fetch_gemoji.sh)
  set(convert ${CMAKE_SOURCE_DIR}/scripts/emoji/convert_gemoji.mjs)
  set(data ${package}/package/index.js)
  set(table ${dir}/ai_emoji_shortcode_table.cpp)

  add_custom_command(OUTPUT ${data}
    COMMAND bash ${fetch} ${package}
    DEPENDS ${fetch}
    COMMENT "Fetching the emoji shortcodes (npm gemoji)"
    VERBATIM)
  add_custom_command(OUTPUT ${table}
    COMMAND ${ORVANE_NODE} ${convert} ${data} ${table}
    DEPENDS ${data} ${convert}
    COMMENT "Generating the emoji shortcode table"
    VERBATIM)
  set_source_files_properties(${table} PROPERTIES GENERATED TRUE SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${table})
endfunction()
