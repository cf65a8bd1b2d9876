# SPDX-License-Identifier: MIT
# Two builds of the same sources in different folders give the same files,
# and so the same packages (scripts/test-package.sh compares two): the
# source and build folders are written as "." wherever the compiler would
# write them (the debug data, __FILE__), and a shared build's programs and
# libraries are linked again for their installed search path instead of
# having the build tree's one edited out, which would leave the build
# folder in their build ID. The build folder's map comes last so that it
# wins where the build lies inside the sources. A debugger then finds the
# sources with its source-directory setting (gdb: directory).
option(GRINDLE_REPRODUCIBLE "Leave the build's folders out of the objects" ON)
if(GRINDLE_REPRODUCIBLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  if(BUILD_SHARED_LIBS)
    set(CMAKE_NO_BUILTIN_CHRPATH ON)
  endif()
endif()
