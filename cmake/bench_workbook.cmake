# The workbook benchmark: a generator of a large .xlsx and our reader's timing over it
# (bench/workbook/run.sh compares it with openpyxl and the npm xlsx package).
add_executable(gen_workbook ${CMAKE_SOURCE_DIR}/bench/workbook/gen_workbook.cpp)
target_link_libraries(gen_workbook PRIVATE PkgConfig::LIBZIP)
add_executable(read_workbook ${CMAKE_SOURCE_DIR}/bench/workbook/read_workbook.cpp)
target_link_libraries(read_workbook PRIVATE zt_common)
