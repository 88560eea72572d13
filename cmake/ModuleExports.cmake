# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DNM=nm -DOUT=exports.list -DOBJECTS="a.o;b.o" -P ModuleExports.cmake
#
# Writes the linker's dynamic list of every symbol the objects use and do not
# define themselves: what a program loading them as a module must export.
# Exporting all of the program's symbols instead would make its symbol
# tables several times larger, and they are read at every start.
execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${OBJECTS}
    OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${OBJECTS}
    OUTPUT_VARIABLE defined RESULT_VARIABLE failed_defined)
if(failed OR failed_defined)
    message(FATAL_ERROR "${NM} cannot read the module's objects")
endif()
string(REGEX MATCHALL "[^\n]+" undefined "${undefined}")
string(REGEX MATCHALL "[^\n]+" defined "${defined}")
list(REMOVE_DUPLICATES undefined)
list(REMOVE_ITEM undefined ${defined})
list(FILTER undefined EXCLUDE REGEX ":$") # file names nm prints before their symbols
list(SORT undefined)
list(JOIN undefined ";\n  " entries)
file(WRITE ${OUT}.new "{\n  ${entries};\n};\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
