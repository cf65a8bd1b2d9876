# SPDX-License-Identifier: MIT
# A shared build's runtime packages, one per library, each named after its
# SONAME as Debian names a library package: libgrindle_obit.so.0.3 gives
# libgrindle-obit0.3. Each holds the versioned files (component
# library_NAME), a shlibs file that tells dpkg-shlibdeps which package a
# program that loads the library needs, and a trigger that has ldconfig
# run once dpkg is done, as Debian wants instead of a maintainer script.
# Which packages each package needs is read off the built files when cpack
# runs (cmake/package-depends.cmake).
set(library_packages "")
foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
  string(REPLACE "_" "-" package "libgrindle-${library}")
  if(package MATCHES "[0-9]$")
    string(APPEND package "-")
  endif()
  string(APPEND package ${GRINDLE_SOVERSION})
  list(APPEND library_packages ${package})
  list(APPEND CPACK_COMPONENTS_ALL library_${library})

  string(TOUPPER library_${library} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${component}_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_${component}_DESCRIPTION
      "obituary engine of grindle for game servers (library ${library})
The engine that composes a multiplayer game server's death, join and leave
messages from an obituary definition file: the shared library
libgrindle_${library} that programs built against libgrindle-dev load.")

  set(control ${debian_dir}/library_${library})
  file(WRITE ${control}/shlibs
       "libgrindle_${library} ${GRINDLE_SOVERSION} ${package} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${control}/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${control}/shlibs ${control}/triggers)
  grindle_package_docs(${package} library_${library})
endforeach()

# What cmake/package-depends.cmake reads, the built files' paths among it.
set(library_files "")
foreach(library IN LISTS GRINDLE_PUBLIC_LIBRARIES)
  list(APPEND library_files $<TARGET_FILE:${library}>)
endforeach()
set(program_files $<TARGET_FILE:grindle> $<TARGET_FILE:grindle-check>)
if(TARGET grindle-lsp)
  list(APPEND program_files $<TARGET_FILE:grindle-lsp>)
endif()
string(APPEND project_config "
set(grindle_version ${PROJECT_VERSION})
set(grindle_libraries \"${GRINDLE_PUBLIC_LIBRARIES}\")
set(grindle_library_packages \"${library_packages}\")
set(grindle_library_files \"${library_files}\")
set(grindle_program_files \"${program_files}\")
set(grindle_shlibdeps \"${GRINDLE_DPKG_SHLIBDEPS}\")
set(grindle_work_dir \"${debian_dir}/depends\")
if(CPACK_GENERATOR STREQUAL \"DEB\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/package-depends.cmake\")
endif()
")
