# SPDX-License-Identifier: MIT
# The Debian packages (see cmake/package.cmake), installing under the
# configured prefix: the manual pages name the docs folder there, so
# configure with -DCMAKE_INSTALL_PREFIX=/usr for a .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Each package's own first line, not one summary put before them all.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Maintainer scripts and control files with the permissions Debian gives.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_PROGRAMS_GROUP grindle)
set(CPACK_COMPONENT_DOCS_GROUP grindle)
set(CPACK_COMPONENTS_ALL programs docs development)

set(CPACK_DEBIAN_GRINDLE_PACKAGE_NAME grindle)
set(CPACK_DEBIAN_GRINDLE_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_GRINDLE_DESCRIPTION
    "proofreading tool for game-server obituary definition files
grindle loads an obituary definition file (Obits.txt) and its settings
(Varnook.ini) exactly as the game server does, and writes a report with
every problem and sample messages for every death. grindle-check reports
the problems at the lines an editor shows, as text, SARIF or an HTML page;
grindle-lsp shows them in an editor as the author types.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libgrindle-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "obituary engine of grindle for game servers (development files)
The engine that composes a multiplayer game server's death, join and leave
messages from an obituary definition file, as C++ and C libraries with
their headers, a CMake package (find_package(grindle)) and grindle.pc for
pkg-config.")

# The system packages that the programs need (libc6, libstdc++6, ...), as
# dpkg-shlibdeps finds them. cpack runs it for this package alone: where it
# runs on a package with shared libraries, cpack also writes maintainer
# scripts that call ldconfig, which Debian leaves to the trigger
# (cmake/package-libraries.cmake).
find_program(GRINDLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GRINDLE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_GRINDLE_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_GRINDLE_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

# Every package carries the copyright file and the changelog where Debian
# looks for them, /usr/share/doc/PACKAGE/.
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
# Made at configure time: an edit of either file configures again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
grindle_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${debian_dir}/copyright)
grindle_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md "${GRINDLE_PACKAGE_MAINTAINER}"
                         ${debian_dir}/changelog)
grindle_gzip(${debian_dir}/changelog)
function(grindle_package_docs package component)
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()
grindle_package_docs(grindle docs)
grindle_package_docs(libgrindle-dev development)

# The static libraries lose their debug data where the install strips
# (cpack, cmake --install --strip), as Debian strips them.
set(static_libraries "")
foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND static_libraries $<TARGET_FILE_NAME:${library}>)
  endif()
endforeach()
if(static_libraries)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(installed_libdir "\$ENV{DESTDIR}${CMAKE_INSTALL_LIBDIR}")
  else()
    set(installed_libdir "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(library ${static_libraries})
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --enable-deterministic-archives
                            \"${installed_libdir}/\${library}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()" COMPONENT development)
endif()

set(project_config "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${GRINDLE_RELEASE_EPOCH})
endif()
")
if(BUILD_SHARED_LIBS)
  include(${CMAKE_CURRENT_LIST_DIR}/package-libraries.cmake)
endif()
file(GENERATE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "${project_config}")
