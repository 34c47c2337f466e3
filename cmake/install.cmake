# What `cmake --install BUILD --prefix P` puts under P: the program, its manual, the script
# library, and the editor and shell support.
include(GNUInstallDirs)

install(TARGETS zelkc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/zelkc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The script library is data in zelkc's own language, the same on every architecture, and
# scripts name it as P/lib/zelk/lib/cpp (-i /usr/lib/zelk/lib/cpp): so lib/zelk, never a
# multiarch library folder. The folder is read when installing, so every script file in it
# goes, however many there are; the folder itself is made even while it is empty.
install(DIRECTORY DESTINATION lib/zelk/lib/cpp)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/cpp/ DESTINATION lib/zelk/lib/cpp OPTIONAL
        FILES_MATCHING PATTERN "*.4zk")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
install(FILES ${PROJECT_SOURCE_DIR}/editors/bash-completion/zelkc
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
