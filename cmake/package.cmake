# SPDX-License-Identifier: MIT
# `cpack` in a build folder: on Linux a .deb (programs, manual pages, docs and
# the development files), from the Windows build a .zip (the .exe files,
# the licence and the guides). scripts/test-package.sh builds and tries both.
set(CPACK_PACKAGE_NAME grindle)
set(CPACK_PACKAGE_VENDOR "The grindle authors")
set(CPACK_PACKAGE_CONTACT "The grindle authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "grindle loads an obituary definition file (Obits.txt) and its settings\
 (Varnook.ini) as the game server does and writes a report with every problem\
 and sample messages for every death; grindle-check reports the problems at\
 the lines an editor shows. Also the engine's libraries, headers, CMake\
 package and pkg-config file for servers that embed it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME grindle-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  # The manual pages name the docs folder under the configured prefix: the
  # package installs there (configure with -DCMAKE_INSTALL_PREFIX=/usr).
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  find_program(GRINDLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(GRINDLE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  endif()
  if(BUILD_SHARED_LIBS)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  endif()
endif()

include(CPack)
