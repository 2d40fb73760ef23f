# Tests of the Windows cross build run under Wine (CMAKE_CROSSCOMPILING_EMULATOR),
# all in one throw-away prefix that the wine_prefix fixture makes once per ctest run.
set(TALVENOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wine/prefix)

add_test(NAME wine_prefix_setup COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh setup ${TALVENOR_WINEPREFIX})
add_test(NAME wine_prefix_cleanup COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh cleanup ${TALVENOR_WINEPREFIX})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 900)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)

# Marks a test to run in the prefix.
function(talvenor_in_wine_prefix test)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_prefix
                       ENVIRONMENT "WINEPREFIX=${TALVENOR_WINEPREFIX};WINEDEBUG=-all" TIMEOUT 1800)
endfunction()

# Marks a test that makes a prefix of its own as a copy of the run's template
# (TALVENOR_WINE_TEMPLATE), on the run's display (TALVENOR_WINE_DISPLAY_FILE).
function(talvenor_with_wine_template test)
  set(run ${CMAKE_BINARY_DIR}/wine)  # the folder of TALVENOR_WINEPREFIX
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_prefix
                       ENVIRONMENT "TALVENOR_WINE_TEMPLATE=${run}/template;TALVENOR_WINE_DISPLAY_FILE=${run}/display;WINEDEBUG=-all")
endfunction()

# One test per test program: GoogleTest runs all its cases in one Wine process, where
# one process per case would cost Wine's start-up each time.
function(talvenor_wine_test target)
  add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
  talvenor_in_wine_prefix(${target})
endfunction()
