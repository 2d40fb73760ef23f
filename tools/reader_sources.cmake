# The reader's sources, one list for the programs' library (tools/) and the page's
# (tools/page/), so that both are built from the same code.
set(TALVENOR_READER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/request_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heap_budget.cpp
)
