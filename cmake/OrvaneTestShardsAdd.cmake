# Run by ctest while it reads the test list, once per test program (see
# OrvaneTestShards.cmake, which sets the shard_* variables): counts the
# program's tests and adds one entry per shard.

if(NOT EXISTS "${shard_program}")
  # The entry fails and names the program that is missing.
  add_test("${shard_name}_NOT_BUILT" "${shard_program}")
  return()
endif()

if(NOT EXISTS "${shard_count_file}" OR "${shard_program}" IS_NEWER_THAN "${shard_count_file}")
  execute_process(COMMAND "${shard_program}" --gtest_list_tests
    OUTPUT_VARIABLE shard_listing ERROR_VARIABLE shard_errors RESULT_VARIABLE shard_result TIMEOUT 60)
  if(NOT shard_result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${shard_program} failed (${shard_result}):\n${shard_listing}\n${shard_errors}")
  endif()
  # Suites start in the first column, their tests are indented; disabled ones
  # do not run and so do not count.
  # Parameter texts may hold what a CMake list splits on or groups by.
  string(REGEX REPLACE "[][;]" "_" shard_listing "${shard_listing}")
  string(REPLACE "\n" ";" shard_lines "${shard_listing}")
  set(shard_tests 0)
  set(shard_suite_disabled FALSE)
  foreach(shard_line IN LISTS shard_lines)
    if(shard_line MATCHES "^  ([^ ]+)")
      if(NOT shard_suite_disabled AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR shard_tests "${shard_tests} + 1")
      endif()
    elseif(shard_line MATCHES "^([^ ]+)")
      if(CMAKE_MATCH_1 MATCHES "^DISABLED_|/DISABLED_")
        set(shard_suite_disabled TRUE)
      else()
        set(shard_suite_disabled FALSE)
      endif()
    endif()
  endforeach()
  file(WRITE "${shard_count_file}" "${shard_tests}")
endif()
file(READ "${shard_count_file}" shard_tests)
string(STRIP "${shard_tests}" shard_tests)

math(EXPR shard_total "(${shard_tests} + ${shard_tests_per_shard} - 1) / ${shard_tests_per_shard}")
if(shard_total LESS 1)
  set(shard_total 1)
elseif(shard_total GREATER shard_max_shards)
  set(shard_total ${shard_max_shards})
endif()
# GoogleTest deals the tests out in turn, so no shard runs more than this.
math(EXPR shard_most "(${shard_tests} + ${shard_total} - 1) / ${shard_total}")
# A test that overruns its limit ends the process from inside; the entry's
# own timeout only catches what happens outside a test (start-up, exit).
math(EXPR shard_timeout "${shard_time_limit} + 15 * ${shard_most}")

foreach(shard_index RANGE 1 ${shard_total})
  math(EXPR shard_zero_based "${shard_index} - 1")
  set(shard_entry "${shard_name}.${shard_index}_of_${shard_total}")
  add_test("${shard_entry}" "${shard_program}")
  set(shard_env ${shard_environment}
    "GTEST_TOTAL_SHARDS=${shard_total}" "GTEST_SHARD_INDEX=${shard_zero_based}"
    "ORVANE_TEST_TIME_LIMIT=${shard_time_limit}")
  set_tests_properties("${shard_entry}" PROPERTIES ENVIRONMENT "${shard_env}" TIMEOUT ${shard_timeout})
  if(shard_lock)
    set_tests_properties("${shard_entry}" PROPERTIES RESOURCE_LOCK "${shard_lock}")
  endif()
endforeach()
