# Runs at install time: bin/ links and the desktop entry, with the prefix
# given to cmake --install.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
foreach(program IN LISTS ZK_LINKED_PROGRAMS)
  message(STATUS "Installing: ${root}/bin/${program} -> ../${ZK_APP_DIR}/${program}")
  file(CREATE_LINK "../${ZK_APP_DIR}/${program}" "${root}/bin/${program}" SYMBOLIC)
endforeach()
set(ZK_EXEC "${CMAKE_INSTALL_PREFIX}/${ZK_APP_DIR}/zksetup")
message(STATUS "Installing: ${root}/share/applications/zksetup.desktop")
configure_file("${ZK_DESKTOP_TEMPLATE}" "${root}/share/applications/zksetup.desktop" @ONLY)
