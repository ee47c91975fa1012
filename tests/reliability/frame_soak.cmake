# The soak harness, used by the short soak test and by bench/soak.
add_library(orv_frame_soak STATIC
  ${CMAKE_CURRENT_LIST_DIR}/counting_sdk.h ${CMAKE_CURRENT_LIST_DIR}/counting_sdk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_memory.h ${CMAKE_CURRENT_LIST_DIR}/process_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_soak.h ${CMAKE_CURRENT_LIST_DIR}/frame_soak.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/plugin_panel.h)
target_include_directories(orv_frame_soak PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(orv_frame_soak PUBLIC ORV_PLUGIN_DIR="${ORV_PLUGIN_BUILD_DIR}")
target_link_libraries(orv_frame_soak PUBLIC orv_camera_sdk orv_log_private Qt5::Widgets Qt5::UiPlugin Qt5::Test)
