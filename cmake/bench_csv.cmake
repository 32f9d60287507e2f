# The CSV reader's benchmark: bench_csv --size-mb 512 (see bench/README.md).
add_executable(bench_csv ${CMAKE_SOURCE_DIR}/bench/csv/bench_csv.cpp)
target_link_libraries(bench_csv PRIVATE zt_common)
