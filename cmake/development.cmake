# SPDX-License-Identifier: MIT
# The development package: libraries, headers, the CMake package and grindle.pc.
set(GRINDLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/grindle)

# A shared library's versioned files are what programs load, a component of
# their own (library_obit, ...); its unversioned name is what a host links.
foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
  install(TARGETS ${library} EXPORT grindleTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library_${library}
                  NAMELINK_COMPONENT development
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT development)
endforeach()

# Only the headers a host includes, and those they include. The loader's,
# the log's and the tests' headers stay behind.
install(FILES obit/obit.h obit/obit_c.h obit/template.h obit/definitions.h
              ${GRINDLE_GENERATED_INCLUDEDIR}/obit/version.h
        DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/obit COMPONENT development)
install(FILES gender/model.h DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/gender
        COMPONENT development)
install(FILES text/api.h text/codes.h text/lines.h text/match.h text/random.h
        DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/text COMPONENT development)

install(EXPORT grindleTargets NAMESPACE grindle:: DESTINATION ${GRINDLE_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(cmake/grindleConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/grindleConfig.cmake
                              INSTALL_DESTINATION ${GRINDLE_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/grindleConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/grindleConfig.cmake
              ${PROJECT_BINARY_DIR}/grindleConfigVersion.cmake
        DESTINATION ${GRINDLE_CMAKE_DIR} COMPONENT development)

# grindle.pc finds the prefix from where it lies, so an installed tree can be
# moved (or installed with --prefix elsewhere than configured). A folder given
# as an absolute path outside the prefix is written as it is.
function(grindle_pc_dir variable full_dir)
  file(RELATIVE_PATH below_prefix ${CMAKE_INSTALL_PREFIX} ${full_dir})
  if(IS_ABSOLUTE "${below_prefix}" OR below_prefix MATCHES "^\\.\\.")
    set(${variable} ${full_dir} PARENT_SCOPE)
  elseif(below_prefix STREQUAL "")
    set(${variable} "\${prefix}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${below_prefix}" PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(GRINDLE_FULL_INCLUDEDIR ${GRINDLE_INSTALL_INCLUDEDIR} ABSOLUTE
                       BASE_DIR ${CMAKE_INSTALL_PREFIX})
grindle_pc_dir(GRINDLE_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
grindle_pc_dir(GRINDLE_PC_INCLUDEDIR ${GRINDLE_FULL_INCLUDEDIR})
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
if(pc_to_prefix MATCHES "^(\\.\\./)*\\.\\.$")
  set(GRINDLE_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
else()
  # The .pc file lies outside the prefix: it cannot find the prefix from there.
  set(GRINDLE_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
configure_file(cmake/grindle.pc.in ${PROJECT_BINARY_DIR}/grindle.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/grindle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
