# cmake --install: the tool, zkctl, its seven driver libraries and the simulator in
# one folder (the tool loads the libraries from its own folder), links to the
# tool and the simulator in bin/, and a desktop entry.
set(ZK_APP_DIR lib/zksetup)

install(TARGETS zksetup RUNTIME DESTINATION ${ZK_APP_DIR})
foreach(library ZKCOM ZK9040 ZK9030 ZK9020 ZK9010 ZKMCOM ZK9050U)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${ZK_APP_DIR})
  endif()
endforeach()
set(ZK_LINKED_PROGRAMS zksetup)
if(TARGET zkctl)
  install(TARGETS zkctl RUNTIME DESTINATION ${ZK_APP_DIR})
  list(APPEND ZK_LINKED_PROGRAMS zkctl)
endif()
if(TARGET zkmodsim)
  install(TARGETS zkmodsim RUNTIME DESTINATION ${ZK_APP_DIR})
  list(APPEND ZK_LINKED_PROGRAMS zkmodsim)
endif()

install(CODE "
  set(ZK_APP_DIR \"${ZK_APP_DIR}\")
  set(ZK_LINKED_PROGRAMS \"${ZK_LINKED_PROGRAMS}\")
  set(ZK_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/zksetup.desktop.in\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallLinks.cmake)
