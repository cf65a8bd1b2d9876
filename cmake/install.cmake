# The development package: the libraries a game server links, their public
# headers under include/grindle/<folder>/, a CMake package (find_package(grindle)
# gives grindle::obit, grindle::obit_c, grindle::gender, grindle::text) and a
# pkg-config file for hosts built without CMake, C hosts included.
include(CMakePackageConfigHelpers)

set(GRINDLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/grindle)

install(TARGETS text obit obit_c gender EXPORT grindleTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Only the headers a host includes, and those they include. The loader's,
# the log's and the tests' headers stay behind.
install(FILES obit/obit.h obit/obit_c.h obit/template.h obit/definitions.h DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/obit)
install(FILES gender/model.h DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/gender)
install(FILES text/api.h text/codes.h text/lines.h text/match.h text/random.h
        DESTINATION ${GRINDLE_INSTALL_INCLUDEDIR}/text)

install(EXPORT grindleTargets NAMESPACE grindle:: DESTINATION ${GRINDLE_CMAKE_DIR})
configure_package_config_file(cmake/grindleConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/grindleConfig.cmake
                              INSTALL_DESTINATION ${GRINDLE_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/grindleConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/grindleConfig.cmake
              ${PROJECT_BINARY_DIR}/grindleConfigVersion.cmake
        DESTINATION ${GRINDLE_CMAKE_DIR})

# grindle.pc finds the prefix from where it lies, so an installed tree can be
# moved (or installed with --prefix elsewhere than configured).
file(RELATIVE_PATH GRINDLE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" GRINDLE_PC_TO_PREFIX "${GRINDLE_PC_TO_PREFIX}")
configure_file(cmake/grindle.pc.in ${PROJECT_BINARY_DIR}/grindle.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/grindle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
