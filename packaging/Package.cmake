# The Debian package (cpack -G DEB, scripts/package.sh): what cmake --install
# puts under /usr, stripped, with the dependencies dpkg-shlibdeps finds.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zksetup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The install scripts see the real prefix (/usr), as the desktop entry's
# command line needs, and the package's folder as DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(ZK_PACKAGE_MAINTAINER "zksetup developers <zksetup@users.noreply.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "setup and monitoring of ZK-4410/4411/4412 remote I/O modules")
# The summary is the control file's first Description line, this the rest.
set(CPACK_PACKAGE_DESCRIPTION
    "zksetup connects to a ZK-4410, ZK-4411 or ZK-4412 module over one of seven
interfaces (COM port with Trelbus-2 or Modbus RTU, the ISA, PCI and EUART
cards, the USB and LAN converters), reads and writes its configuration,
watches its inputs, counters and status register, sets its outputs and
calibrates its analog inputs. Its texts are Czech.

The package holds the desktop tool zksetup, the command-line tool zkctl
(module search, settings, backup, comparison and restore, live values),
the interface driver libraries and the module simulator zkmodsim, with
which both tools run without hardware.")

set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DropLdconfigScripts.cmake)

include(CPack)
