# make deb: a Debian package of what `make install` installs, under /usr. Its run-time
# dependencies (the C library, ncursesw, the C++ runtime of the programs that share it) are
# read from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tvn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Branmor Systems")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "TARVO II Network Manager, a full-screen file manager for DOS drives")
set(CPACK_PACKAGE_DESCRIPTION
    "TVN shows the files of a directory as a sorted list under a menu bar of commands on an 80 x 25 text screen: tagging, copy and move, erase and rename, a directory map, find, a viewer, help and the DOS command line. Host directories and FAT12/FAT16 disk images are its DOS drives. TVSTART installs and configures it, TVCOLOR sets its colours.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TVN maintainers <tvn@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# TVE, the default editor, opens files in the user's own editor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nano | editor")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosfstools, mtools")
include(CPack)
