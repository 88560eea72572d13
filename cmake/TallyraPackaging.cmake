# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` builds a Debian package from the install rules: dependencies
# from dpkg-shlibdeps, a stripped binary with its debug symbols in a -dbgsym
# package, and the files Debian's policy asks for under share/doc.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyra)
set(CPACK_PACKAGE_VENDOR "The Tallyra developers")
set(CPACK_PACKAGE_CONTACT "The Tallyra developers <tallyra@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keystroke counter for the desktop panel")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyra sits in the desktop panel and shows today's number of key-downs,\n\
live. It keeps one record per device and day (a daily total and 24 hourly\n\
totals) in a local store, pauses while the machine sleeps or the screen is\n\
locked, and, once the user signs in with a Google account, copies the\n\
records to Cloud Firestore for a web dashboard.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack's DEB generator strips the binary itself once it has copied the
# debug sections into the -dbgsym package.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALLYRA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The platform plugins (qt6-wayland's for a Wayland session) are loaded at
# run time, so dpkg-shlibdeps cannot see them. The key count service needs the
# system bus and systemd-sysusers for its user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, libqt6svg6, dbus, systemd")
# Makes the key count service's user; stops the service when removed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${PROJECT_SOURCE_DIR}/cmake/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")

# Debian's policy: a copyright file and a compressed changelog per package
# (a native package's is changelog.gz).
set(doc_dir ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${doc_dir})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package-copyright.in ${doc_dir}/copyright @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} "-DCONTACT=${CPACK_PACKAGE_CONTACT}"
        -DOUT=${doc_dir}/changelog.gz -P ${PROJECT_SOURCE_DIR}/cmake/PackageChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/PackageChangelog.cmake VERBATIM)
add_custom_target(tallyra_package_doc ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
