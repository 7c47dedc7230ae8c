# One function for each kind of target. A target takes the *.cpp of the calling folder, and these arguments:
#   LINK     libraries that it uses
#   SOURCES  further files (resources, generated sources, files of other folders)
#   EXCLUDE  files of the folder that it leaves to another target

# Gives an existing target its sources and libraries.
function(qt_populate target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;SOURCES;EXCLUDE")
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" *.cpp)
    list(REMOVE_ITEM sources ${arg_EXCLUDE} "")
    target_sources(${target} PRIVATE ${sources} ${arg_SOURCES})
    target_link_libraries(${target} PUBLIC ${arg_LINK})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/empty.cpp" CONTENT "")
function(qt_add_library target)
    # The empty file lets a folder hold nothing but headers.
    add_library(${target} STATIC "${PROJECT_BINARY_DIR}/empty.cpp")
    qt_populate(${target} ${ARGN})
endfunction()

# TARGET.dll, which exports what the file after DEF lists (by default TARGET.def), under undecorated names.
function(qt_add_dll target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DEF" "")
    if(NOT arg_DEF)
        set(arg_DEF ${target}.def)
    endif()
    add_library(${target} MODULE ${arg_DEF})
    qt_populate(${target} ${arg_UNPARSED_ARGUMENTS})
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE -Wl,--kill-at,--enable-stdcall-fixup)
    add_dependencies(dlls ${target})
endfunction()
add_custom_target(dlls)

# A Windows console program that starts at wmain.
function(qt_add_program target)
    add_executable(${target})
    qt_populate(${target} ${ARGN})
    target_link_options(${target} PRIVATE -municode)
endfunction()
