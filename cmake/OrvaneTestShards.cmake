# A test program runs as a few ctest entries, each one process running a
# shard of its tests (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX):
# starting a process per test costs far more than the tests themselves.
#
# The tests are counted when ctest reads the test list, from the program's
# own --gtest_list_tests (again only after the program was rebuilt), so the
# number of shards follows the program as it grows: one shard per
# TESTS_PER_SHARD tests, at most MAX_SHARDS. Each test keeps its own time
# limit of TIME_LIMIT seconds, enforced inside the process (the test main's
# watchdog reads ORVANE_TEST_TIME_LIMIT); the entry's timeout grows with the
# number of tests it runs. RESOURCE_LOCK and ENVIRONMENT go to every shard.
set(ORVANE_TEST_SHARDS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvaneTestShardsAdd.cmake)

function(orvane_add_test_shards target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TESTS_PER_SHARD;MAX_SHARDS;TIME_LIMIT;RESOURCE_LOCK" "ENVIRONMENT")
  if(NOT arg_TESTS_PER_SHARD)
    set(arg_TESTS_PER_SHARD 40)
  endif()
  if(NOT arg_MAX_SHARDS)
    set(arg_MAX_SHARDS 8)
  endif()
  if(NOT arg_TIME_LIMIT)
    set(arg_TIME_LIMIT 120)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake)
  set(count_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_test_count.txt)
  # Bracket arguments keep semicolons and quotes of the values as they are.
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(shard_program [==[$<TARGET_FILE:${target}>]==])
set(shard_name [==[${target}]==])
set(shard_count_file [==[${count_file}]==])
set(shard_tests_per_shard ${arg_TESTS_PER_SHARD})
set(shard_max_shards ${arg_MAX_SHARDS})
set(shard_time_limit ${arg_TIME_LIMIT})
set(shard_lock [==[${arg_RESOURCE_LOCK}]==])
set(shard_environment [==[${arg_ENVIRONMENT}]==])
include([==[${ORVANE_TEST_SHARDS_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
