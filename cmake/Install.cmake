# `cmake --install BUILD --prefix DIR` lays the game out as a desktop program:
# DIR/bin/courtmarch, its data in DIR/share/courtmarch (what bin/Data holds in
# the build), a menu entry and an icon. The installed program finds its data
# there and keeps its configuration and saves in the user's folder.
include(GNUInstallDirs)
install(TARGETS courtmarch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CM_BIN_DIR}/Data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/courtmarch PATTERN ".stamp" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/courtmarch.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CM_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
