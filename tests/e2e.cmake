# The harness that runs the built programs headless in a temporary drive C: (tests/e2e.h)
# and the files the tests make for them and read back (tests/fixtures.h). Included
# before tools/, whose tests use it too.
add_library(e2e STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/fixtures.cpp)
target_include_directories(e2e PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(e2e PUBLIC formats GTest::gtest)
target_compile_definitions(e2e PUBLIC KORVANDA_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
