# Benchmarks: bench/bench_<topic>.cpp becomes bench_<topic>. Each races the
# reference tool it names in the same run and prints ratios; scripts/bench
# runs them all. They are built with the project so they never rot.
file(GLOB QUIBE_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/bench_*.cpp)
foreach(source IN LISTS QUIBE_BENCH_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    # Loads through the loader pool come back on the message loop: the benchmarks pump it with
    # the tests' helper.
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/tests/support/MessagePump.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE quibe_core)
    if(EXISTS ${PROJECT_SOURCE_DIR}/bench/${name}.cmake)
        include(${PROJECT_SOURCE_DIR}/bench/${name}.cmake)
    endif()
endforeach()
