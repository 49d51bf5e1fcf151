# libFuzzer targets of the foreign-format readers of translate mode: one
# executable per reader, tests/fuzz/fuzz_<reader>.cpp, with its seed corpus
# in tests/fuzz/corpus/fuzz_<reader>/. Configure with clang, e.g.
#   CXX=clang++ cmake -S . -B build-fuzz -DTAVICORE_FUZZ=ON -DTAVICORE_TESTS=OFF
# and run build-fuzz/fuzz_genepop tests/fuzz/corpus/fuzz_genepop.
# Included before the subsystem libraries are defined, so that they are
# built with the fuzzer's coverage; the targets are added at the end of the
# top-level directory, once the libraries exist.
option(TAVICORE_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TAVICORE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVICORE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  function(tavicore_convert_fuzz_targets)
    foreach(reader genepop phylip mega biosys veltrano)
      add_executable(fuzz_${reader} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_${reader}.cpp)
      target_include_directories(fuzz_${reader} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/fuzz)
      target_link_libraries(fuzz_${reader} PRIVATE ${TAVICORE_LINK})
      target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endfunction()
  cmake_language(DEFER CALL tavicore_convert_fuzz_targets)
endif()
