# SPDX-License-Identifier: MIT
# Two builds of the same sources in different folders give the same files,
# and so the same packages (scripts/test-package.sh compares two): the
# source and build folders are written as "." wherever the compiler would
# write them (the debug data, __FILE__), and a shared build's programs and
# libraries find each other in the build tree from where they lie
# ($ORIGIN): the installed files have that search path edited, but their
# build ID is the linker's, made over the build tree's one. The build
# folder's map comes last so that it wins where the build lies inside the
# sources. A debugger finds the sources with its source-directory setting
# (gdb: directory).
option(GRINDLE_REPRODUCIBLE "Leave the build's folders out of the objects" ON)
if(GRINDLE_REPRODUCIBLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  if(BUILD_SHARED_LIBS)
    set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
  endif()
endif()
