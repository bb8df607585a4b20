# Runs when the game is installed (cmake --install, cpack), when the prefix it
# goes to is known: the manual page names the folder its language and tree
# files are in, and is compressed as Debian's rules for manual pages ask;
# so is the changelog. Set by the install code before this script:
# VORNDALE_SOURCE_DIR, VORNDALE_WORK_DIR, VORNDALE_DATADIR, VORNDALE_MANDIR,
# VORNDALE_DOCDIR, VORNDALE_VERSION.

# Two installs at once (the tests run them side by side) must not share files.
string(RANDOM LENGTH 12 run)
set(work "${VORNDALE_WORK_DIR}/install-documents-${run}")
file(MAKE_DIRECTORY "${work}")

file(READ "${VORNDALE_SOURCE_DIR}/docs/vorndale.6.in" page)
string(REPLACE "@VORNDALE_DATA_FOLDER@" "${CMAKE_INSTALL_PREFIX}/${VORNDALE_DATADIR}/vorndale" page "${page}")
string(REPLACE "@VORNDALE_VERSION@" "${VORNDALE_VERSION}" page "${page}")
file(WRITE "${work}/vorndale.6" "${page}")
configure_file("${VORNDALE_SOURCE_DIR}/docs/debian/changelog" "${work}/changelog" COPYONLY)

# -n: no name or time stamp in the archive, so the package is reproducible.
foreach(document vorndale.6 changelog)
  execute_process(COMMAND gzip -9nf "${work}/${document}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${document}")
  endif()
endforeach()

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORNDALE_MANDIR}/man6" TYPE FILE
     FILES "${work}/vorndale.6.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VORNDALE_DOCDIR}" TYPE FILE
     FILES "${work}/changelog.gz" "${VORNDALE_SOURCE_DIR}/docs/debian/copyright")
file(REMOVE_RECURSE "${work}")
