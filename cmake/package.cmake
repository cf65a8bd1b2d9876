# SPDX-License-Identifier: MIT
# `cpack` in a build folder: on Linux the Debian packages, from the Windows
# build a .zip (the .exe files, the licence and the guides), the programs
# stripped in both. scripts/test-package.sh builds and tries them, and runs
# lintian on the .debs where it is installed; docs/packaging.md says what
# each package holds.
#
# The .debs, one per group of install components (cmake/install.cmake):
#   grindle                  programs and docs
#   libgrindle-dev           development
#   libgrindle-obit0.3, ...  library_obit, ...: a shared build's libraries,
#                            each named after its SONAME as Debian names it
set(CPACK_PACKAGE_NAME grindle)
set(CPACK_PACKAGE_VENDOR "The grindle authors")
set(GRINDLE_PACKAGE_MAINTAINER "The grindle authors <grindle@example.org>" CACHE STRING
    "Who the Debian packages name as their maintainer: \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT ${GRINDLE_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Programs and shared libraries lose their symbols and debug data; the
# static libraries their debug data (below), as Debian strips them.
set(CPACK_STRIP_FILES ON)

# The files' times in a package: SOURCE_DATE_EPOCH where the builder sets
# it, else the version's day, so that the same sources give the same
# package whenever they are packed.
grindle_days(${GRINDLE_RELEASE_DATE} release_days)
math(EXPR GRINDLE_RELEASE_EPOCH "${release_days} * 86400")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME grindle-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
       "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
       "  set(ENV{SOURCE_DATE_EPOCH} ${GRINDLE_RELEASE_EPOCH})\n"
       "endif()\n")
else()
  include(${CMAKE_CURRENT_LIST_DIR}/package-debian.cmake)
endif()

include(CPack)
