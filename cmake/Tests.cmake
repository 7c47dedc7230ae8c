# GoogleTest, built from Debian's sources, and the functions that make test programs.
# They take the arguments of Targets.cmake.

enable_testing()
include(GoogleTest)

set(QT_TEST_TIMEOUT 600)
set(QT_WINE_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run")

set(gtest_sources /usr/src/googletest/googletest)
set(gmock_sources /usr/src/googletest/googlemock)
add_library(googletest STATIC EXCLUDE_FROM_ALL ${gtest_sources}/src/gtest-all.cc ${gmock_sources}/src/gmock-all.cc)
target_include_directories(googletest SYSTEM PUBLIC ${gtest_sources}/include ${gmock_sources}/include PRIVATE ${gtest_sources} ${gmock_sources})
target_compile_options(googletest PRIVATE -O1 -w)

# Test code is long to optimise and short to run.
function(qt_mark_as_test target)
    set_target_properties(${target} PROPERTIES QT_TEST ON)
    target_compile_options(${target} PRIVATE -O0 -fno-function-sections $<$<BOOL:${WIN32}>:-Wa,-mbig-obj>)
    target_link_libraries(${target} PUBLIC googletest)
endfunction()

# Code that several test programs share.
function(qt_add_test_library target)
    qt_add_library(${target} ${ARGN})
    qt_mark_as_test(${target})
endfunction()

# A test program that runs under Wine: every test is found and run in a process of its own, named x64.Suite.Test or
# x86.Suite.Test. Where the kernel runs no 32-bit program (QT_EMULATED_32_BITS), each 32-bit process has to boot an
# emulated machine, so there one process runs the tests that match the patterns after AT_32_BITS (by default, all),
# and it fails when a pattern matches no test: a renamed test cannot drop out of that run unnoticed.
option(QT_EMULATED_32_BITS "32-bit programs run in an emulated machine" OFF)
function(qt_add_windows_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "AT_32_BITS")
    qt_add_program(${target} ${arg_UNPARSED_ARGUMENTS})
    qt_mark_as_test(${target})
    target_link_libraries(${target} PRIVATE test_main)

    if(QT_BITS EQUAL 32 AND QT_EMULATED_32_BITS)
        if(NOT arg_AT_32_BITS)
            set(arg_AT_32_BITS *)
        endif()
        list(JOIN arg_AT_32_BITS : filter)
        add_test(NAME x86.${target} COMMAND "${QT_WINE_RUN}" --bits 32 $<TARGET_FILE:${target}> --gtest_filter=${filter}
                                            --every_pattern_matches)
        math(EXPR timeout "${QT_TEST_TIMEOUT} * 3")
        set_tests_properties(x86.${target} PROPERTIES TIMEOUT ${timeout} COST 100)
    else()
        set(prefix x64.)
        if(QT_BITS EQUAL 32)
            set(prefix x86.)
        endif()
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${QT_WINE_RUN};--bits;${QT_BITS}")
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QT_TEST_TIMEOUT} NO_PRETTY_VALUES
                             TEST_PREFIX ${prefix} PROPERTIES TIMEOUT ${QT_TEST_TIMEOUT})
    endif()
endfunction()

# A native test program over the acceptance tests' support. QT_SOURCE_DIR names the checkout.
function(qt_add_native_test target)
    file(GLOB support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/acceptance/support/*.cpp)
    set_source_files_properties(${support} PROPERTIES COMPILE_DEFINITIONS "QT_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
    add_executable(${target} ${support} ${gmock_sources}/src/gmock_main.cc)
    qt_populate(${target} ${ARGN})
    qt_mark_as_test(${target})
endfunction()

# One that CTest runs.
function(qt_add_acceptance_test target)
    qt_add_native_test(${target} ${ARGN})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QT_TEST_TIMEOUT} NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT ${QT_TEST_TIMEOUT})
endfunction()

if(WIN32)
    add_library(test_main OBJECT tests/windows/TestMain.cpp)
    qt_mark_as_test(test_main)
endif()
