# The preview benchmark: bench_preview [--lines N] (see bench/README.md, "Previews").
add_executable(bench_preview ${CMAKE_SOURCE_DIR}/bench/preview/bench_preview.cpp)
target_include_directories(bench_preview PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_preview PRIVATE zt_parser)
