# orv_add_library(name SOURCES ... [PUBLIC_HEADERS ...])
# One shared library of the product, with its export header and version.
# PUBLIC_HEADERS lie in the library's include/ folder and are installed,
# with the generated <name>_export.h, beside the panel's header; include/
# alone is the library's public include path, so a user in this tree sees
# what a host sees in the install. The rest of the folder is private: the
# project's own libraries, tests and tools that need a private header link
# <name>_private instead of <name>.
function(orv_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
  foreach(header IN LISTS L_PUBLIC_HEADERS)
    if(NOT header MATCHES "^include/")
      message(FATAL_ERROR "${name}: the public header ${header} is not in include/")
    endif()
  endforeach()
  add_library(${name} SHARED ${L_SOURCES} ${L_PUBLIC_HEADERS})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
  # Each library's export header in a folder of its own, so that one
  # library's public path holds no other's.
  set(exports ${CMAKE_BINARY_DIR}/exports/${name})
  generate_export_header(${name} BASE_NAME ${name} EXPORT_FILE_NAME ${exports}/${name}_export.h)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${exports})
  if(L_PUBLIC_HEADERS)
    target_include_directories(${name} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${exports}>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/q_orvctrl>)
    list(TRANSFORM L_PUBLIC_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_target_properties(${name} PROPERTIES PUBLIC_HEADER "${L_PUBLIC_HEADERS};${exports}/${name}_export.h")
    foreach(header IN LISTS L_PUBLIC_HEADERS)
      get_filename_component(header ${header} NAME)
      set_property(GLOBAL APPEND PROPERTY ORV_INSTALLED_HEADERS ${header})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY ORV_INSTALLED_HEADERS ${name}_export.h)
  endif()
  # For the test that a host reaches none of the folder's private headers.
  set_property(GLOBAL APPEND PROPERTY ORV_LIBRARY_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name}_private INTERFACE)
  target_include_directories(${name}_private INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${exports})
  target_link_libraries(${name}_private INTERFACE ${name})
endfunction()
