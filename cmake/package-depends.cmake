# SPDX-License-Identifier: MIT
# Run by cpack in a shared build (cmake/package-libraries.cmake sets the
# grindle_ variables): which packages each package needs, read off the
# built programs and libraries. Each needs the packages of the grindle
# libraries it loads, at this very version; a library package also the
# system's libraries it loads, as dpkg-shlibdeps finds them (cpack runs it
# itself on the programs).

# grindle_own_depends(FILES VARIABLE): the packages of the grindle
# libraries that FILES load.
function(grindle_own_depends files variable)
  set(depends "")
  foreach(file IN LISTS files)
    execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    foreach(library package IN ZIP_LISTS grindle_libraries grindle_library_packages)
      if(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libgrindle_${library}\\.so")
        list(APPEND depends "${package} (= ${grindle_version})")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES depends)
  set(${variable} ${depends} PARENT_SCOPE)
endfunction()

# grindle_system_depends(FILE VARIABLE): the system packages that FILE needs.
function(grindle_system_depends file variable)
  if(NOT grindle_shlibdeps)
    set(${variable} "libc6, libgcc-s1, libstdc++6" PARENT_SCOPE)
    return()
  endif()
  # dpkg-shlibdeps reads debian/control of the folder it runs in; the
  # grindle libraries it finds beside FILE have no package yet.
  file(WRITE ${grindle_work_dir}/debian/control "")
  set(search "")
  foreach(dir IN LISTS CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
    list(APPEND search -l${dir})
  endforeach()
  execute_process(COMMAND ${grindle_shlibdeps} -O --ignore-missing-info ${search} ${file}
                  WORKING_DIRECTORY ${grindle_work_dir} OUTPUT_VARIABLE output ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "^.*Depends=" "" output "${output}")
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "")
foreach(file IN LISTS grindle_library_files)
  get_filename_component(dir ${file} DIRECTORY)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${dir})
endforeach()

grindle_own_depends("${grindle_program_files}" depends)
if(NOT grindle_shlibdeps)
  list(APPEND depends "libc6, libgcc-s1, libstdc++6")
endif()
list(JOIN depends ", " CPACK_DEBIAN_GRINDLE_PACKAGE_DEPENDS)

foreach(library file IN ZIP_LISTS grindle_libraries grindle_library_files)
  grindle_own_depends(${file} depends)
  grindle_system_depends(${file} system)
  list(APPEND depends ${system})
  list(JOIN depends ", " depends)
  string(TOUPPER library_${library} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS ${depends})
endforeach()

# The development files name every library's unversioned file, a link to
# the versioned one.
set(depends "")
foreach(package IN LISTS grindle_library_packages)
  list(APPEND depends "${package} (= ${grindle_version})")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS)
