# Runs at install time: the bin/ links and the desktop entry, with the prefix
# given to cmake --install (the package's own with CPack).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/bin")
foreach(program IN LISTS ZK_LINKED_PROGRAMS)
  message(STATUS "Installing: ${root}/bin/${program} -> ../${ZK_APP_DIR}/${program}")
  file(CREATE_LINK "../${ZK_APP_DIR}/${program}" "${root}/bin/${program}" SYMBOLIC)
endforeach()
if(ZK_DESKTOP_ENTRY)
  set(ZK_EXEC "${CMAKE_INSTALL_PREFIX}/${ZK_APP_DIR}/zksetup")
  message(STATUS "Installing: ${root}/share/applications/zksetup.desktop")
  file(MAKE_DIRECTORY "${root}/share/applications")
  configure_file("${ZK_DESKTOP_TEMPLATE}" "${root}/share/applications/zksetup.desktop" @ONLY)
endif()
