# cmake --install: the Designer plug-in into <libdir>/qt5/plugins/designer,
# the widget library with the libraries it links, their headers, a CMake
# package (find_package(Q_OrvCtrl), target Q_OrvCtrl::q_orvctrl) and the demo.
# Nothing installed here depends on Qt Designer's own libraries.

include(CMakePackageConfigHelpers)

# The distribution's layout, under the install prefix: with --prefix /usr the
# plug-in lands where the system's Designer looks, and any prefix given at
# install time (or a DESTDIR) keeps the tree together. Designer finds another
# prefix through QT_PLUGIN_PATH=<prefix>/<libdir>/qt5/plugins.
# A string, not a path: CMake would make a relative path absolute against the
# directory cmake was started in.
set(ORV_DESIGNER_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/qt5/plugins/designer CACHE STRING
  "Where cmake --install puts the Designer plug-in (relative: under the install prefix)")

if(APPLE)
  set(_orv_origin @loader_path)
else()
  set(_orv_origin $ORIGIN)
endif()

set(_orv_libraries q_orvctrl q_orvdriver q_orvrecords q_orvshare q_orvprocess orv_camera_sdk orv_log orv_picture_file)
# The libraries find each other beside themselves.
set_target_properties(${_orv_libraries} PROPERTIES INSTALL_RPATH "${_orv_origin}")
# Each library's installed headers are those of its include/ folder, with
# its export header (orv_add_library); they all land beside q_orvctrl.h.
install(TARGETS ${_orv_libraries} EXPORT Q_OrvCtrlTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/q_orvctrl
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/q_orvctrl)

# The plug-in finds the widget library relative to itself, wherever the tree
# was installed. An absolute plug-in directory is not part of the tree: it
# gets the library directory of the configured prefix instead.
if(IS_ABSOLUTE "${ORV_DESIGNER_PLUGIN_DIR}")
  set(_orv_plugin_rpath ${CMAKE_INSTALL_FULL_LIBDIR})
else()
  file(RELATIVE_PATH _orv_plugin_to_lib /prefix/${ORV_DESIGNER_PLUGIN_DIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set(_orv_plugin_rpath "${_orv_origin}/${_orv_plugin_to_lib}")
endif()
set_target_properties(q_orvctrlplugin PROPERTIES INSTALL_RPATH "${_orv_plugin_rpath}")
install(TARGETS q_orvctrlplugin LIBRARY DESTINATION ${ORV_DESIGNER_PLUGIN_DIR})

set(_orv_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Q_OrvCtrl)
install(EXPORT Q_OrvCtrlTargets NAMESPACE Q_OrvCtrl:: DESTINATION ${_orv_package_dir})
file(WRITE ${CMAKE_BINARY_DIR}/package/Q_OrvCtrlConfig.cmake [=[
# Q_OrvCtrl: the camera operator panel widget. Link Q_OrvCtrl::q_orvctrl.
include(CMakeFindDependencyMacro)
find_dependency(Qt5 5.12 COMPONENTS Widgets)
find_dependency(OpenCV 4 COMPONENTS core imgproc imgcodecs highgui)
include("${CMAKE_CURRENT_LIST_DIR}/Q_OrvCtrlTargets.cmake")
]=])
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/Q_OrvCtrlConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/package/Q_OrvCtrlConfig.cmake
  ${CMAKE_BINARY_DIR}/package/Q_OrvCtrlConfigVersion.cmake
  DESTINATION ${_orv_package_dir})

# The installed demo looks for the plug-in where it was installed: relative
# to itself, so that the install-time prefix holds.
if(IS_ABSOLUTE "${ORV_DESIGNER_PLUGIN_DIR}")
  set(_orv_demo_plugin_dir ${ORV_DESIGNER_PLUGIN_DIR})
else()
  file(RELATIVE_PATH _orv_demo_plugin_dir /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ORV_DESIGNER_PLUGIN_DIR})
endif()
target_compile_definitions(orv_demo PRIVATE ORV_DEMO_INSTALLED_PLUGIN_DIR="${_orv_demo_plugin_dir}")
install(TARGETS orv_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
