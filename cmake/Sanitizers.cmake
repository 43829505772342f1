# The sanitizer build runs the whole suite in CI. Flags go on every target,
# JUCE included, so the sanitizers see the framework's memory too.
if(QUIBE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # JUCE's atomics and some vectorised loops trip alignment checks that are harmless on x86-64.
    add_compile_options(-fno-sanitize=alignment)
endif()

# Fuzz targets need clang's libFuzzer; the rest of the tree is built with
# address and undefined sanitizers in that configuration.
if(QUIBE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUIBE_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize=alignment)
    add_link_options(-fsanitize=address,undefined)
endif()

# The thread sanitizer build (scripts/build tsan) runs the cross-thread stress tests. Like the
# address sanitizer it cannot share a build with another sanitizer, so it has its own folder.
option(QUIBE_TSAN "Build everything with ThreadSanitizer" OFF)
if(QUIBE_TSAN)
    if(QUIBE_SANITIZE OR QUIBE_FUZZ)
        message(FATAL_ERROR "QUIBE_TSAN cannot be combined with QUIBE_SANITIZE or QUIBE_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
