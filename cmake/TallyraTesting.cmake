# SPDX-License-Identifier: GPL-3.0-or-later
# tallyra_add_test(NAME SOURCES src... [LIBS lib...] [WITH xvfb|dbus|keyring|firestore|auth|oauth ...]
#                  [FIXTURES fixture...] [ENV VAR=value...] [TZ zone] [TIMEOUT seconds]
#                  [ARGS argument...] [WITHOUT_NETWORK_MODULE])
#
# Every test runs through tests/support/isolated.sh: a temporary HOME and XDG
# directories, fixed LANG and TZ, and only the services named with WITH. The
# network implementations are installed before main(), as loading the network
# module does in the program, unless WITHOUT_NETWORK_MODULE is given.
function(tallyra_add_test name)
    cmake_parse_arguments(T "WITHOUT_NETWORK_MODULE" "TZ;TIMEOUT"
        "SOURCES;LIBS;WITH;FIXTURES;ENV;LABELS;ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test tallyra_test_support ${T_LIBS})
    if(NOT T_WITHOUT_NETWORK_MODULE)
        target_link_libraries(${name} PRIVATE tallyra_network_linked)
    endif()
    set(run_args)
    foreach(keyword TZ TIMEOUT WITH FIXTURES ENV LABELS ARGS)
        if(DEFINED T_${keyword})
            list(APPEND run_args ${keyword} ${T_${keyword}})
        endif()
    endforeach()
    tallyra_add_test_run(${name} ${name} ${run_args})
endfunction()

# tallyra_add_test_run(NAME TARGET [WITH ...] [FIXTURES ...] [ENV ...] [TZ zone]
#                      [TIMEOUT seconds] [ARGS argument...])
#
# One more CTest test of an existing test program, e.g. one data row on a
# display and bus of its own.
function(tallyra_add_test_run name target)
    cmake_parse_arguments(T "" "TZ;TIMEOUT" "WITH;FIXTURES;ENV;LABELS;ARGS" ${ARGN})
    set(with_args)
    foreach(service ${T_WITH})
        list(APPEND with_args --with ${service})
    endforeach()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/support/isolated.sh ${with_args} -- $<TARGET_FILE:${target}> ${T_ARGS})
    if(NOT T_TZ)
        set(T_TZ UTC)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=${T_TZ};TALLYRA_FIXTURE_DIR=${TALLYRA_FIXTURE_DIR};TALLYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};TALLYRA_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}")
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
