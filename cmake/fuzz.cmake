# libFuzzer harnesses: every fuzz/<name>.cpp becomes fuzz_<name>, and the target `fuzzers` builds
# them all. Only in a configuration of its own, with clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZT_FUZZ=ON -DZT_TESTS=OFF
option(ZT_FUZZ "Build the libFuzzer harnesses in fuzz/ (clang only)" OFF)

if(ZT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZT_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(zt_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
  # The readers under test need coverage and sanitizers too, not only the harnesses.
  set(zt_fuzz_libraries)
  foreach(lib zt_common zt_parser zt_flipkart zt_platform)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_compile_options(${lib} PRIVATE ${zt_fuzz_flags})
      list(APPEND zt_fuzz_libraries ${lib})
    endif()
  endforeach()

  add_custom_target(fuzzers)
  file(GLOB zt_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src IN LISTS zt_fuzz_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined
                           -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(fuzz_${name} PRIVATE ${zt_fuzz_libraries})
    add_dependencies(fuzzers fuzz_${name})
  endforeach()
endif()
