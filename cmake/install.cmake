# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, in these components:
#   programs     grindle, grindle-check and grindle-lsp;
#   docs         the manual pages, the licence, the README and the guides;
#   development  the libraries a game server links, their public headers
#                under include/grindle/<folder>/, a CMake package
#                (find_package(grindle) gives grindle::obit, grindle::obit_c,
#                grindle::gender, grindle::text) and a pkg-config file for
#                hosts built without CMake, C hosts included;
#   library_NAME a shared build's library NAME (text, obit, gender, obit_c)
#                as programs load it, one component each, so that each is a
#                package of its own (cmake/package-libraries.cmake).
# The Windows build installs the first two only, flat, for its .zip.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

if(WIN32)
  set(GRINDLE_INSTALL_BINDIR .)
  set(GRINDLE_INSTALL_DOCDIR docs)
else()
  set(GRINDLE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(GRINDLE_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# A shared build's programs find their libraries from where they lie
# ($ORIGIN), so that an installed tree can be moved, and each library finds
# the others beside it, so that a host that records only the folder of the
# one it calls (-Wl,-rpath with pkg-config) starts too; installed into a
# folder the system searches anyway (/usr/lib), they carry no search path
# at all.
if(BUILD_SHARED_LIBS AND NOT WIN32 AND NOT APPLE)
  set(system_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  list(FIND system_dirs ${CMAKE_INSTALL_FULL_LIBDIR} system_dir)
  if(system_dir EQUAL -1)
    file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set(programs grindle grindle-check)
    if(TARGET grindle-lsp)
      list(APPEND programs grindle-lsp)
    endif()
    set_target_properties(${programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
    set_target_properties(${GRINDLE_PUBLIC_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endif()

install(TARGETS grindle grindle-check RUNTIME DESTINATION ${GRINDLE_INSTALL_BINDIR}
        COMPONENT programs)
# The editor server is built where nlohmann_json is found (not for Windows).
if(TARGET grindle-lsp)
  install(TARGETS grindle-lsp RUNTIME DESTINATION ${GRINDLE_INSTALL_BINDIR} COMPONENT programs)
endif()

# The manual pages carry the version and its day, and name the folder the
# guides are installed in. The build tree's copies name the configured
# prefix; the installed ones are written again at install time, so that
# `cmake --install --prefix DIR` (and cpack) gets pages naming DIR. They are
# installed compressed, as man reads them (gzip -9n, as grindle_gzip in
# cmake/debian.cmake).
set(pages grindle.1 grindle-check.1)
if(TARGET grindle-lsp)
  list(APPEND pages grindle-lsp.1)
endif()
foreach(page ${pages})
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  if(NOT WIN32)
    install(CODE "
      set(PROJECT_VERSION [[${PROJECT_VERSION}]])
      set(GRINDLE_RELEASE_DATE [[${GRINDLE_RELEASE_DATE}]])
      set(CMAKE_INSTALL_FULL_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
      if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_DOCDIR}\")
        set(CMAKE_INSTALL_FULL_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_DOCDIR}\")
      endif()
      configure_file([[${PROJECT_SOURCE_DIR}/docs/${page}.in]]
                     [[${PROJECT_BINARY_DIR}/man/installed/${page}]] @ONLY)
      execute_process(COMMAND [[${GRINDLE_GZIP}]] -9nc [[${PROJECT_BINARY_DIR}/man/installed/${page}]]
                      OUTPUT_FILE [[${PROJECT_BINARY_DIR}/man/installed/${page}.gz]]
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"gzip ${page}: \${status}\")
      endif()"
      COMPONENT docs)
    install(FILES ${PROJECT_BINARY_DIR}/man/installed/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
  endif()
endforeach()
# Windows opens a .txt with a double click.
if(WIN32)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT docs)
else()
  install(FILES LICENSE DESTINATION ${GRINDLE_INSTALL_DOCDIR} COMPONENT docs)
endif()
install(FILES README.md CHANGELOG.md DESTINATION ${GRINDLE_INSTALL_DOCDIR} COMPONENT docs)
install(FILES docs/quick-start.md docs/definition-file.md docs/messages.md docs/checking.md
              docs/robustness.md docs/embedding.md docs/performance.md docs/editors.md
              docs/packaging.md docs/playground.md docs/coverage-page.png docs/proof-sheet.png
        DESTINATION ${GRINDLE_INSTALL_DOCDIR} COMPONENT docs)

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/development.cmake)
endif()
