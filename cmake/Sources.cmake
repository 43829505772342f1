# brq: the tempo sync library. Standard library and BSD sockets only, so it
# can be shared with other programs; nothing here may include JUCE.
file(GLOB_RECURSE BRQ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/sync/brq/*.cpp)
add_library(brq STATIC ${BRQ_SOURCES})
target_include_directories(brq PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(brq PUBLIC Threads::Threads)
target_compile_options(brq PRIVATE -Wall -Wextra)

# quibe_core: every subsystem of the app except the entry point. Folders are
# the subsystems (app, engine, analysis, library, ui, browser, autodj,
# control, sync, catalogue); a new file joins by being there.
file(GLOB_RECURSE QUIBE_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER QUIBE_CORE_SOURCES EXCLUDE REGEX "/src/sync/brq/")
# The entry point and the holder's adapter (src/app/Standalone*.cpp) belong to the app alone: only
# there is the holder compiled in (JucePlugin_Build_Standalone), so only there can it be found.
list(FILTER QUIBE_CORE_SOURCES EXCLUDE REGEX "/src/app/Standalone[^/]*\\.cpp$")

add_library(quibe_core STATIC ${QUIBE_CORE_SOURCES})
target_include_directories(quibe_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quibe_core PUBLIC quibe_juce brq)
target_link_libraries(quibe_core PUBLIC PkgConfig::QUIBE_FFMPEG)
target_compile_options(quibe_core PRIVATE -Wall -Wextra -Wno-unused-parameter)
if(QUIBE_WITH_LIBSECRET)
    # Public, so the keyring's own tests can tell whether the build has it.
    target_link_libraries(quibe_core PUBLIC PkgConfig::QUIBE_LIBSECRET)
    target_compile_definitions(quibe_core PUBLIC QUIBE_HAS_LIBSECRET=1)
endif()
