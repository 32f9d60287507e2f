# The two sample reports are compiled into zt_samples: each file's bytes become an initializer
# list in ${build}/generated/samples/, rebuilt whenever the committed file changes.
set(zt_sample_inputs sample-orders.txt sample-payments.csv)
set(zt_sample_outputs)
foreach(name IN LISTS zt_sample_inputs)
  set(input ${CMAKE_SOURCE_DIR}/src/samples/data/${name})
  set(output ${CMAKE_BINARY_DIR}/generated/samples/${name}.inc)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/tools/samples/embed_bytes.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/tools/samples/embed_bytes.cmake
    COMMENT "Embedding sample report ${name}"
    VERBATIM)
  list(APPEND zt_sample_outputs ${output})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/samples)
if(TARGET zt_samples)
  target_sources(zt_samples PRIVATE ${zt_sample_outputs})
endif()
