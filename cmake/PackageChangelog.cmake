# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the package's compressed changelog (cmake -P, with VERSION, CONTACT
# and OUT), so it is made again only when these change, not at each configure.
# The date honours SOURCE_DATE_EPOCH.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
get_filename_component(dir "${OUT}" DIRECTORY)
file(WRITE "${dir}/changelog"
    "tallyra (${VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${VERSION}.\n\n"
    " -- ${CONTACT}  ${date}\n")
execute_process(COMMAND gzip -9nc "${dir}/changelog" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip failed on ${dir}/changelog")
endif()
