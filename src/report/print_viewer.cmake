# The printer report viewer (qorv-print): reads a printed report's byte stream and draws its pages.
# It knows only the printer's bytes, so it links nothing of the analysis.
add_library(qorv_print_viewer STATIC ${CMAKE_CURRENT_LIST_DIR}/print_viewer.cpp)
target_link_libraries(qorv_print_viewer PUBLIC qorv_util)
