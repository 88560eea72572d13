# SPDX-License-Identifier: GPL-3.0-or-later
# tallyra_add_dbus_code(XML CLASS LINK target... [INCLUDE header] [ADAPTOR header class])
#
# Typed D-Bus code from an interface file, so that a wrong name or signature
# fails to compile and signals connect with member pointers: a proxy class,
# or with ADAPTOR an adaptor for the exported class declared in header. The
# generated header is included by the class name ("NotificationsProxy.h").
# INCLUDE names a header the proxy needs for its types. The code is an object
# library, generated where this is called and linked into each LINK target
# (a target that takes in an object library needs it named as well).
function(tallyra_add_dbus_code xml class)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "INCLUDE" "LINK;ADAPTOR")
    list(LENGTH arg_ADAPTOR adaptor_words)
    if(NOT arg_LINK OR arg_UNPARSED_ARGUMENTS OR NOT adaptor_words MATCHES "^[02]$")
        message(FATAL_ERROR "tallyra_add_dbus_code(${xml} ${class} LINK target... "
                            "[INCLUDE header] [ADAPTOR header class])")
    endif()
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dbus)
    set(generated)
    if(arg_ADAPTOR)
        list(GET arg_ADAPTOR 0 exported_header)
        list(GET arg_ADAPTOR 1 exported_class)
        qt_add_dbus_adaptor(generated ${xml} ${exported_header} ${exported_class}
            dbus/${class} ${class})
    else()
        set_source_files_properties(${xml} PROPERTIES CLASSNAME ${class} NO_NAMESPACE ON)
        if(arg_INCLUDE)
            set_source_files_properties(${xml} PROPERTIES INCLUDE ${arg_INCLUDE})
        endif()
        qt_add_dbus_interface(generated ${xml} dbus/${class})
    endif()
    list(GET arg_LINK 0 first)
    set(library ${first}_${class})
    add_library(${library} OBJECT ${generated})
    target_link_libraries(${library} PUBLIC Qt6::DBus)
    if(TARGET tallyra_options) # not in the fuzz targets' project
        target_link_libraries(${library} PRIVATE tallyra_options)
    endif()
    target_include_directories(${library}
        PRIVATE ${CMAKE_CURRENT_BINARY_DIR} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/dbus)
    foreach(target IN LISTS arg_LINK)
        target_link_libraries(${target} PRIVATE ${library})
    endforeach()
endfunction()
