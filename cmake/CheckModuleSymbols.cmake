# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DNM=nm -DMODULE=module.so -DPROGRAM=program -P CheckModuleSymbols.cmake
#
# Fails when the module needs a symbol that neither the program it is loaded
# into nor one of the module's own libraries defines: it would not load.
function(dynamic_symbols file option out)
    execute_process(COMMAND ${NM} -D ${option} ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} cannot read ${file}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${text}")
    set(names)
    foreach(line ${lines})
        # "address type name@version", or "type name" for an undefined one; weak
        # undefined symbols (w, v) may stay unresolved.
        if(line MATCHES "^[0-9a-f ]*([A-Za-z]) ([^@ ]+)")
            set(name ${CMAKE_MATCH_2})
            if(NOT CMAKE_MATCH_1 MATCHES "^[wv]$")
                list(APPEND names ${name})
            endif()
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

dynamic_symbols(${MODULE} --undefined-only needed)
dynamic_symbols(${PROGRAM} --defined-only defined)
execute_process(COMMAND ldd ${MODULE} OUTPUT_VARIABLE libraries)
string(REGEX MATCHALL "=> (/[^ ]+)" paths "${libraries}")
foreach(path ${paths})
    string(REGEX REPLACE "^=> " "" path "${path}")
    dynamic_symbols(${path} --defined-only names)
    list(APPEND defined ${names})
endforeach()
list(REMOVE_DUPLICATES needed)
list(REMOVE_ITEM needed ${defined})
if(needed)
    list(JOIN needed "\n  " missing)
    message(FATAL_ERROR "${MODULE} needs symbols that ${PROGRAM} does not export:\n  ${missing}")
endif()
