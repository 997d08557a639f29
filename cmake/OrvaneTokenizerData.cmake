# The byte-pair tokenizer's rank tables: fetched from the npm package
# js-tiktoken by the project's script (pinned version and checksum), turned
# into compact resources in the build folder and compiled into `target`.
# Nothing of the rank data is kept in the source tree.

find_program(ORVANE_NODE node REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)

function(orvane_tokenizer_data target)
  set(dir ${CMAKE_BINARY_DIR}/tokenizer)
  set(package ${dir}/js-tiktoken)
  set(fetch ${CMAKE_SOURCE_DIR}/scripts/tokenizer/fetch_js_tiktoken.sh)
  set(convert ${CMAKE_SOURCE_DIR}/scripts/tokenizer/convert_ranks.mjs)
  set(encodings cl100k_base o200k_base)

  set(tables)
  foreach(encoding ${encodings})
    list(APPEND tables ${package}/package/dist/ranks/${encoding}.js)
  endforeach()
  add_custom_command(OUTPUT ${tables}
    COMMAND bash ${fetch} ${package}
    DEPENDS ${fetch}
    COMMENT "Fetching the tokenizer's rank tables (npm js-tiktoken)"
    VERBATIM)

  set(resources)
  foreach(encoding ${encodings})
    add_custom_command(OUTPUT ${dir}/${encoding}.bpe
      COMMAND ${ORVANE_NODE} ${convert} ${package}/package/dist/ranks/${encoding}.js ${dir}/${encoding}.bpe
      DEPENDS ${package}/package/dist/ranks/${encoding}.js ${convert}
      COMMENT "Converting the ${encoding} rank table"
      VERBATIM)
    list(APPEND resources ${dir}/${encoding}.bpe)
  endforeach()
  set_source_files_properties(${resources} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} "orvane_tokenizer" PREFIX "/tokenizer" BASE ${dir} FILES ${resources})
  target_link_libraries(${target} PRIVATE PkgConfig::PCRE2)
endfunction()
