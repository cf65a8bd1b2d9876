# SPDX-License-Identifier: MIT
# What the public libraries (those a host links) have in common, in one place:
# their installed file names, their shared-library versions and the version
# header. The folders' CMakeLists.txt only say what each library is made of.
#
# The installed files carry the project's name (libgrindle_obit.a, not
# libobit.a), since a system library folder is shared with every other
# package; the targets keep their short names in the tree and are exported
# as grindle::obit and so on.
set(GRINDLE_PUBLIC_LIBRARIES text obit gender obit_c)

# Before 1.0 a minor version may change the interface, so it is part of the
# shared library's version: libgrindle_obit.so.0.3.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(GRINDLE_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(GRINDLE_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
  set_target_properties(${library} PROPERTIES
    OUTPUT_NAME grindle_${library}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${GRINDLE_SOVERSION})
endforeach()

# obit/version.h, generated into the build tree and installed beside
# obit/obit.h; everything that links obit (grindle-check, the hosts, any
# later front end) includes it as "obit/version.h".
set(GRINDLE_GENERATED_INCLUDEDIR ${PROJECT_BINARY_DIR}/include)
math(EXPR GRINDLE_VERSION_NUMBER
     "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
               ${GRINDLE_GENERATED_INCLUDEDIR}/obit/version.h @ONLY)
target_include_directories(obit PUBLIC $<BUILD_INTERFACE:${GRINDLE_GENERATED_INCLUDEDIR}>)

# A sanitizer build's libraries call the sanitizers' runtime: whatever links
# them links it too, through the CMake package's targets and grindle.pc.
if(GRINDLE_SANITIZE)
  foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
  endforeach()
  set(GRINDLE_PC_SANITIZE " -fsanitize=address,undefined")
else()
  set(GRINDLE_PC_SANITIZE "")
endif()

# The C interface wraps C++: a static libgrindle_obit_c.a needs the C++
# runtime, which a program linked by a C compiler (a CMake project of
# LANGUAGES C alone) does not bring. A shared library names it itself.
get_target_property(grindle_obit_c_type obit_c TYPE)
if(grindle_obit_c_type STREQUAL "STATIC_LIBRARY"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
  target_link_libraries(obit_c INTERFACE $<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++>
                                          $<$<NOT:$<LINK_LANGUAGE:CXX>>:m>)
endif()
