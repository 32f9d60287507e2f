# The Flipkart benchmark: a generator of an orders workbook and three overlapping settlement
# workbooks, and the timing of the analysis against reading the same files into grids
# (bench/flipkart/run.sh).
add_executable(gen_flipkart_reports ${CMAKE_SOURCE_DIR}/bench/flipkart/gen_flipkart_reports.cpp)
target_link_libraries(gen_flipkart_reports PRIVATE PkgConfig::LIBZIP)
add_executable(bench_flipkart ${CMAKE_SOURCE_DIR}/bench/flipkart/bench_flipkart.cpp)
target_link_libraries(bench_flipkart PRIVATE zt_flipkart)
