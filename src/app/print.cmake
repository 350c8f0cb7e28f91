# qorv-print: the printer report viewer's command.
add_executable(qorv-print ${CMAKE_CURRENT_LIST_DIR}/qorv_print.cpp)
target_link_libraries(qorv-print PRIVATE qorv_print_viewer)
target_compile_definitions(qorv-print PRIVATE QORV_VERSION="${PROJECT_VERSION}")
install(TARGETS qorv-print RUNTIME DESTINATION bin)
