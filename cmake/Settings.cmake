# What every target is compiled and linked with.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
math(EXPR QT_BITS "${CMAKE_SIZEOF_VOID_P} * 8")

# With paths taken relative to the checkout, all checkouts share their objects.
find_program(CCACHE ccache)
if(CCACHE AND QT_CCACHE_DIR)
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_DIR=${QT_CCACHE_DIR}" "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${CCACHE}")
endif()

include_directories("${PROJECT_SOURCE_DIR}")
add_compile_options(-O2 -Wall -Wextra -Werror -ffunction-sections)
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_link_options(-Wl,--gc-sections)

if(WIN32)
    # What ships may call nothing newer than Windows XP. Tests may.
    add_compile_definitions(UNICODE _UNICODE NOMINMAX "_WIN32_WINNT=$<IF:$<BOOL:$<TARGET_PROPERTY:QT_TEST>>,0x0601,0x0501>")
    add_link_options(-static)
    set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
endif()
