# Helpers shared by every folder's CMakeLists.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# cm_library(NAME [DEPS lib...] [PKG pkgconfig-module...] [EXCLUDE regex...])
# One static library from every .cpp under the calling folder; includes are
# relative to the source root ("platform/win32/windows.h").
function(cm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(rx ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/Include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  foreach(pkg ${ARG_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} id)
    pkg_check_modules(PKG_${id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} PUBLIC PkgConfig::PKG_${id})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CM_LIBRARIES ${name})
endfunction()
