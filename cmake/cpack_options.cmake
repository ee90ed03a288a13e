# Read by cpack when it makes the package, after the build has written the
# texts that the package takes from the translation files.
file(READ "${CPACK_MORVET_DESCRIPTION_FILE}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
