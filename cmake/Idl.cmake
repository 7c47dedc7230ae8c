# Headers, GUID definitions and type libraries from IDL files, with widl. They all land in QT_IDL_OUTPUT.

set(QT_IDL_OUTPUT "${PROJECT_BINARY_DIR}/generated" CACHE INTERNAL "")
file(MAKE_DIRECTORY "${QT_IDL_OUTPUT}")

# Wine's packages hold the system's IDL files and stdole2.tlb.
string(REPLACE windres widl widl "${CMAKE_RC_COMPILER}")
set(QT_WIDL "${widl}" --win${QT_BITS} --nostdinc -I /usr/include/wine/wine/windows
            -I "${PROJECT_SOURCE_DIR}/qtranscoder/external" -L "${QT_IDL_OUTPUT}"
            -L /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)

# Adds NAME.h, NAME_i.cpp and a type library, made from NAME.idl, to a library.
#   TYPELIB  the type library's file name, by default NAME.tlb
#   DEFINE   a macro that is defined for the type library only
#   IMPORTS  the names of the project's IDL files that this one imports
function(qt_add_idl target idl)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "TYPELIB;DEFINE" "IMPORTS")
    cmake_path(ABSOLUTE_PATH idl)
    cmake_path(GET idl STEM name)
    if(NOT arg_TYPELIB)
        set(arg_TYPELIB ${name}.tlb)
    endif()
    list(TRANSFORM arg_DEFINE PREPEND -D)
    list(TRANSFORM arg_IMPORTS REPLACE ".+" "${QT_IDL_OUTPUT}/\\0.tlb")
    set(outputs ${name}.h ${name}_i.cpp ${arg_TYPELIB})
    list(TRANSFORM outputs PREPEND "${QT_IDL_OUTPUT}/")

    # A relative path keeps the checkout's location out of the generated files.
    cmake_path(RELATIVE_PATH idl BASE_DIRECTORY "${QT_IDL_OUTPUT}" OUTPUT_VARIABLE input)
    add_custom_command(OUTPUT ${outputs} DEPENDS "${idl}" ${arg_IMPORTS} WORKING_DIRECTORY "${QT_IDL_OUTPUT}"
                       COMMAND ${QT_WIDL} -h -o ${name}.h "${input}"
                       COMMAND ${QT_WIDL} -u -o ${name}_i.cpp "${input}"
                       COMMAND ${QT_WIDL} -t ${arg_DEFINE} -o ${arg_TYPELIB} "${input}")
    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} SYSTEM PUBLIC "${QT_IDL_OUTPUT}")
endfunction()
