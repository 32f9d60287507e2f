# Generator of Amazon report pairs and the timing of the Amazon analysis over them.
add_executable(gen_amazon_reports ${CMAKE_SOURCE_DIR}/bench/amazon/gen_amazon_reports.cpp)
# Header-only use of the report column lists; the generator links none of the readers.
target_include_directories(gen_amazon_reports PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)

# The program's start-up memory setting comes along as a source of its own: nothing else of the
# platform is needed here.
add_executable(bench_amazon_reports ${CMAKE_SOURCE_DIR}/bench/amazon/bench_amazon_reports.cpp
                                    ${CMAKE_SOURCE_DIR}/platform/huge_pages.cpp)
target_include_directories(bench_amazon_reports PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_amazon_reports PRIVATE zt_parser)
