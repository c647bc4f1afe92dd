# The "Signature=" value of the module's signature record: 44 upper-case
# hexadecimal digits hashed from the module's sources in a fixed order. The
# generated header is rebuilt whenever one of those sources changes.
function(algo_signature_target tgt)
  set(dirs frame include hw engine bbm schemes ecc)
  set(files)
  foreach(d ${dirs})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${d}/*.cpp ${PROJECT_SOURCE_DIR}/${d}/*.h)
    list(APPEND files ${s})
  endforeach()
  list(SORT files)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated)
  set(list_file ${gen_dir}/AlgoSignatureSources.txt)
  set(header ${gen_dir}/AlgoSignature.h)
  string(REPLACE ";" "\n" listing "${files}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${listing}\n")
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DLIST=${list_file} -DOUT=${header}
            -P ${PROJECT_SOURCE_DIR}/cmake/AlgoSignatureGen.cmake
    DEPENDS ${files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/AlgoSignatureGen.cmake
    COMMENT "Hashing the module sources into the algorithm signature"
    VERBATIM)
  target_sources(${tgt} PRIVATE ${header})
  target_include_directories(${tgt} PRIVATE ${gen_dir})
endfunction()
