# Installing Orv, and the Debian package.
#
#   make install PREFIX=P                builds the installables target (no tests), then:
#   cmake --install build --prefix P     P/bin: orv and the tools
#                                        P/share/orv: move tables, book, settings.ini, weights-tuned.txt, strong-weights.txt
#                                        P/share/man/man6/orv.6.gz, P/share/doc/orv/README.md and docs/
#   cpack -G DEB (make deb)              the same layout under /usr
#
# With -DORV_GAMES_LAYOUT=ON the programs go to P/games and the data to
# P/share/games/orv, as Debian's own games do. The engine finds its data
# from its own location either way (src/frontend/data_dir.h).
include(GNUInstallDirs)

option(ORV_GAMES_LAYOUT "Install into games/ and share/games/orv" OFF)
if(ORV_GAMES_LAYOUT)
  set(ORV_INSTALL_BINDIR games)
  set(ORV_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/orv)
else()
  set(ORV_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ORV_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/orv)
endif()
# The engine looks for its installed data at this path from its own directory.
file(RELATIVE_PATH ORV_DATA_FROM_BIN /prefix/${ORV_INSTALL_BINDIR} /prefix/${ORV_INSTALL_DATADIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/frontend/data_dir.cpp PROPERTIES
  COMPILE_DEFINITIONS "ORV_DATA_FROM_BIN=\"${ORV_DATA_FROM_BIN}\"")

set(ORV_PROGRAMS orv orv-tables orv-perft)
foreach(tool orv-bench orv-book orv-tune)
  if(TARGET ${tool})
    list(APPEND ORV_PROGRAMS ${tool})
  endif()
endforeach()
set(ORV_DATA_FILES ${ORV_TABLE_FILES} ${ORV_RUN_DIR}/settings.ini ${ORV_RUN_DIR}/weights-tuned.txt
  ${ORV_RUN_DIR}/strong-weights.txt)
if(TARGET openingbook)
  list(APPEND ORV_DATA_FILES ${ORV_BOOK_FILE})
endif()

# The manual page, compressed as Debian ships them.
set(ORV_MAN_PAGE ${CMAKE_BINARY_DIR}/man/orv.6.gz)
add_custom_command(OUTPUT ${ORV_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/dist/orv.6 ${CMAKE_BINARY_DIR}/man/orv.6
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/orv.6
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/orv.6
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ORV_MAN_PAGE})

# Everything the install copies and nothing more (no tests): `make run`,
# `make install` and `make deb` build this target, not the whole tree.
add_custom_target(installables)
add_dependencies(installables ${ORV_PROGRAMS} movetables manpage)
if(TARGET openingbook)
  add_dependencies(installables openingbook)
endif()

# Installing never builds the tests. The package's install step (cpack runs
# the build tree's preinstall) would otherwise build the whole tree first,
# tests included; `make deb` builds the installables itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# cmake --install copies what is there and builds nothing. A build tree that
# lacks a piece (only the engine built, say) is refused before anything is
# copied, naming what is missing and how to build it, instead of leaving a
# half-installed prefix behind.
set(ORV_INSTALLED_FILES ${ORV_DATA_FILES} ${ORV_MAN_PAGE})
foreach(program ${ORV_PROGRAMS})
  list(APPEND ORV_INSTALLED_FILES $<TARGET_FILE:${program}>)
endforeach()
install(CODE "
  set(orv_files [==[${ORV_INSTALLED_FILES}]==])
  set(orv_missing)
  foreach(f IN LISTS orv_files)
    if(NOT EXISTS \"\${f}\")
      string(APPEND orv_missing \"\\n  \${f}\")
    endif()
  endforeach()
  if(orv_missing)
    message(FATAL_ERROR \"Nothing installed: the build lacks\${orv_missing}\\n\"
      \"Build them first: cmake --build ${CMAKE_BINARY_DIR} --target installables \"
      \"(make install PREFIX=... in the source directory builds them, then installs)\")
  endif()")

install(TARGETS ${ORV_PROGRAMS} RUNTIME DESTINATION ${ORV_INSTALL_BINDIR})
install(FILES ${ORV_DATA_FILES} DESTINATION ${ORV_INSTALL_DATADIR})
install(FILES ${ORV_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The Debian package: the files above under /usr, no maintainer scripts, no
# menu entries, nothing registered beyond the files themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv)
# The version is written once, in src/util/version.h.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/util/version.h ORV_VERSION_LINE REGEX "^#define ORV_VERSION ")
string(REGEX REPLACE "^#define ORV_VERSION \"([^\"]+)\".*$" "\\1" ORV_VERSION "${ORV_VERSION_LINE}")
set(CPACK_PACKAGE_VERSION ${ORV_VERSION})
set(CPACK_PACKAGE_CONTACT "Orv developers <orv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for xboard and UCI GUIs")
set(CPACK_PACKAGE_DESCRIPTION "Orv plays chess through the xboard/WinBoard engine protocol (CECP) and UCI,\nthe GUI's first line choosing, with a classic and a strong search. It ships its\nmove tables, an opening book, tuned evaluation weights, a settings file, the\ntools orv-perft, orv-bench, orv-book, orv-tables and orv-tune, and its docs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard")
include(CPack)
