# libFuzzer targets: every fuzz/NAME.cpp becomes fuzz_NAME, linked against a core library (and sqlxdeps'
# library for fuzz/deps_*.cpp) that carries libFuzzer's coverage instrumentation and the address and
# undefined-behaviour sanitizers. Needs clang;
# fuzz/run.sh builds the `fuzz` preset and runs every target from its seed corpus fuzz/corpus/NAME/.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SQLXREF_FUZZ needs clang (libFuzzer); the fuzz preset selects clang++-16")
endif()

set(SQLXREF_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(sqlxref_core PRIVATE -fsanitize=fuzzer-no-link ${SQLXREF_FUZZ_SANITIZERS})
target_compile_options(sqlxref_testing PRIVATE -fsanitize=fuzzer-no-link ${SQLXREF_FUZZ_SANITIZERS})
# sqlxdeps' library, instrumented alike for fuzz/deps_*.cpp.
target_compile_options(sqlxdeps_core PRIVATE -fsanitize=fuzzer-no-link ${SQLXREF_FUZZ_SANITIZERS})
# PUBLIC so that everything linking the instrumented library, the tool included, gets the runtimes.
target_link_options(sqlxref_core PUBLIC -fsanitize=address,undefined)

# fuzz_all builds the targets alone; fuzz/run.sh builds only it.
add_custom_target(fuzz_all)
file(GLOB SQLXREF_FUZZ_TARGETS CONFIGURE_DEPENDS fuzz/*.cpp)
foreach(source ${SQLXREF_FUZZ_TARGETS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${SQLXREF_FUZZ_SANITIZERS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE sqlxref_testing)
  if(name MATCHES "^deps_")
    target_link_libraries(fuzz_${name} PRIVATE sqlxdeps_core)
  endif()
  add_dependencies(fuzz_all fuzz_${name})
endforeach()
