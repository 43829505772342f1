# libFuzzer targets: tests/fuzz/<Name>Fuzz.cpp becomes fuzz_<Name>, with its
# seed corpus in tests/fuzz/corpus/<Name>/. scripts/fuzz replays each corpus
# and then fuzzes each target for a bounded time.
if(QUIBE_FUZZ)
    file(GLOB QUIBE_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*Fuzz.cpp)
    foreach(source IN LISTS QUIBE_FUZZ_SOURCES)
        get_filename_component(name ${source} NAME_WE)
        string(REGEX REPLACE "Fuzz$" "" name ${name})
        add_executable(fuzz_${name} ${source})
        target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(fuzz_${name} PRIVATE quibe_core)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        if(EXISTS ${PROJECT_SOURCE_DIR}/tests/fuzz/${name}Fuzz.cmake)
            include(${PROJECT_SOURCE_DIR}/tests/fuzz/${name}Fuzz.cmake)
        endif()
    endforeach()
endif()
