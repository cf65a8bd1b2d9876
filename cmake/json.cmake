# SPDX-License-Identifier: MIT
# The JSON library of the editor server, nlohmann_json (Debian:
# nlohmann-json3-dev). It is headers alone, so a cross build that has no
# package of its own for it (the Windows build) takes a copy of the build
# machine's headers into the build folder: only that folder is added to the
# search path, never the build machine's /usr/include, whose other headers
# are not the target's. GRINDLE_JSON_HEADERS names the folder that holds
# nlohmann/json.hpp, when it lies elsewhere.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND AND CMAKE_CROSSCOMPILING)
  find_path(GRINDLE_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include /usr/local/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(GRINDLE_JSON_HEADERS)
    file(COPY ${GRINDLE_JSON_HEADERS}/nlohmann DESTINATION ${PROJECT_BINARY_DIR}/json-headers)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json
                               INTERFACE ${PROJECT_BINARY_DIR}/json-headers)
    set(nlohmann_json_FOUND TRUE)
  endif()
endif()
