# What `cmake --install` (scripts/install) puts under its prefix, and what the
# Debian package built by CPack from the same rules holds:
#   bin/morvet                                        the program
#   lib/morvet/libApp.so.<version>, libApp.so.<major> its library, private
#   share/applications/<id>.desktop                   the desktop entry
#   share/icons/hicolor/scalable/apps/<id>.svg        the icon
#   share/icons/hicolor/256x256/apps/<id>.png
#   share/metainfo/<id>.metainfo.xml                  the AppStream component
# The program and its library are installed by host/ and app/.

set(MORVET_DESKTOP_DIR ${CMAKE_BINARY_DIR}/desktop)
set(MORVET_DESKTOP_IN ${MORVET_DESKTOP_DIR}/${MORVET_DESKTOP_ID}.desktop.in)
set(MORVET_METAINFO ${MORVET_DESKTOP_DIR}/${MORVET_DESKTOP_ID}.metainfo.xml)
file(GLOB MORVET_LOCALE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/locales/*.json)
add_custom_command(OUTPUT ${MORVET_DESKTOP_IN} ${MORVET_METAINFO} ${MORVET_DESKTOP_DIR}/description.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVET_DESKTOP_DIR}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${MORVET_DESKTOP_DIR}
          -DDESKTOP_ID=${MORVET_DESKTOP_ID} -P ${PROJECT_SOURCE_DIR}/cmake/desktop_files.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/desktop_files.cmake ${PROJECT_SOURCE_DIR}/assets/config.json
          ${MORVET_LOCALE_FILES}
  COMMENT "Writing the desktop entry and the AppStream metainfo")
add_custom_target(desktop_files ALL DEPENDS ${MORVET_DESKTOP_IN} ${MORVET_METAINFO})

install(FILES ${MORVET_METAINFO} DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/morvet.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${MORVET_DESKTOP_ID}.svg)
install(FILES ${MORVET_ICON_PNG} DESTINATION share/icons/hicolor/256x256/apps)
# The entry names the installed program by its full path, which only the
# install knows (a package installs under /usr, scripts/install under
# ~/.local by default). Each install writes its own copy before it is
# installed, so installs into other prefixes may run at the same time.
install(CODE "
  set(MORVET_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/morvet\")
  string(MD5 staging \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(staged \"${MORVET_DESKTOP_DIR}/staged-\${staging}/${MORVET_DESKTOP_ID}.desktop\")
  configure_file(\"${MORVET_DESKTOP_IN}\" \"\${staged}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE FILES \"\${staged}\")
")

# The Debian package: `cpack -G DEB` in the build folder. Its dependencies are
# the packages of the libraries the program and its library link
# (dpkg-shlibdeps), and those it loads at run time: libmpv (opened by name),
# the QML modules its screens import, and its fonts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvet)
set(CPACK_PACKAGE_VENDOR "Morvet developers")
set(CPACK_PACKAGE_CONTACT "Morvet developers <developers@morvet.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet TV and video on demand client with a local library")
# The long description: the English one of the AppStream component, read when
# the package is made (cpack_options.cmake).
set(CPACK_MORVET_DESCRIPTION_FILE ${MORVET_DESKTOP_DIR}/description.txt)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libApp is the package's own, not a system library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(MORVET_RUNTIME_PACKAGES
  libmpv2
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qtwebengine
  # Qt's own file dialog is made of QML that imports the folder list; no
  # screen imports it, so the check of the imports does not name it
  qml6-module-qt-labs-folderlistmodel
  fonts-inter fonts-material-design-icons-iconfont)
list(JOIN MORVET_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The key store (a Secret Service), the letters and emoji Inter lacks, and
# the desktop's own file dialog on GNOME and the desktops like it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-cjk, fonts-noto-core, fonts-noto-color-emoji, qt6-gtk-platformtheme")
include(CPack)
