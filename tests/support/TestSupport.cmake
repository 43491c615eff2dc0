# vel52_test_support: what the tests and the benchmarks share beyond headers
# (child processes, the test's own X server). A file of the top level's, not a
# folder of tests/: the benchmarks are built without the tests too.
add_library(vel52_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualXServer.cpp)
