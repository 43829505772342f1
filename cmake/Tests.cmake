# One test executable for the app's code, one for brq (which must not need
# JUCE). Each test case is its own CTest entry so ctest -j spreads them out.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE QUIBE_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*Test.cpp)
list(FILTER QUIBE_TEST_SOURCES EXCLUDE REGEX "/tests/sync/brq/")
file(GLOB QUIBE_TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)

add_executable(quibe_tests ${QUIBE_TEST_SOURCES} ${QUIBE_TEST_SUPPORT})
target_include_directories(quibe_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quibe_tests PRIVATE quibe_core GTest::gtest GTest::gmock)
# The fake catalogue server (tests/support) speaks TLS for the test of certificate checking.
find_package(OpenSSL REQUIRED)
target_link_libraries(quibe_tests PRIVATE OpenSSL::SSL)
target_compile_definitions(quibe_tests PRIVATE QUIBE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(quibe_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)

file(GLOB_RECURSE BRQ_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/sync/brq/*Test.cpp)
if(BRQ_TEST_SOURCES)
    add_executable(brq_tests ${BRQ_TEST_SOURCES})
    target_include_directories(brq_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(brq_tests PRIVATE brq GTest::gtest GTest::gtest_main)
    gtest_discover_tests(brq_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 300)
endif()

# Script tests: tests/**/*.test.sh, each run with the build folder as its
# argument (the smoke test starts the real app under Xvfb and a JACK dummy device).
file(GLOB_RECURSE QUIBE_SCRIPT_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.test.sh)
foreach(script IN LISTS QUIBE_SCRIPT_TESTS)
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME script.${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR})
    set_tests_properties(script.${name} PROPERTIES TIMEOUT 300 LABELS script)
endforeach()
