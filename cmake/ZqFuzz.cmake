# Fuzz targets of the decoders of outside input. Each target is one source file that defines
# LLVMFuzzerTestOneInput and, optionally, ZqFuzzWriteSeeds(const char* folder), which writes seed
# inputs of its own. Every target is built twice:
#  - with ZQ_FUZZ=ON (clang-16, scripts/fuzz-build.sh): as a libFuzzer executable of its name;
#  - with the tests: into fuzz_tests, which replays each target's seed corpus and a fixed number
#    of mutations of it in-process, so that CI runs every decoder without clang.
# The seed corpus of a target is what ZqFuzzWriteSeeds writes plus the files of the sample game
# folder that match its SEEDS patterns ("folder/*.ext", optionally "@hex" for bytes put in front).

define_property(GLOBAL PROPERTY ZQ_FUZZ_TARGETS BRIEF_DOCS "fuzz targets" FULL_DOCS "fuzz targets")

# zq_fuzz_target(<name> SOURCE <file> LIBS <libraries...> [SEEDS <patterns...>] [WRITES_SEEDS])
function(zq_fuzz_target name)
  cmake_parse_arguments(ZQ "WRITES_SEEDS" "SOURCE" "LIBS;SEEDS" ${ARGN})
  get_filename_component(source ${ZQ_SOURCE} ABSOLUTE)
  if(ZQ_FUZZ)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ZQ_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
  if(ZQ_BUILD_TESTS OR ZQ_FUZZ)
    # The same source under names of its own, for the replay and the seed tool.
    add_library(${name}_entry OBJECT ${source})
    target_link_libraries(${name}_entry PUBLIC ${ZQ_LIBS})
    target_compile_definitions(${name}_entry PRIVATE
      LLVMFuzzerTestOneInput=zqFuzzRun_${name} ZqFuzzWriteSeeds=zqFuzzSeeds_${name})
    list(JOIN ZQ_SEEDS "|" patterns)
    set(writes 0)
    if(ZQ_WRITES_SEEDS)
      set(writes 1)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZQ_FUZZ_TARGETS "${name}!${patterns}!${writes}")
  endif()
endfunction()

# Called once after every zq_fuzz_target: the table of targets, the seed tool and the replay test.
function(zq_fuzz_finish)
  if(NOT ZQ_BUILD_TESTS AND NOT ZQ_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZQ_FUZZ_TARGETS)
  set(declarations "")
  set(rows "")
  set(entries "")
  foreach(target IN LISTS targets)
    string(REPLACE "!" ";" fields "${target}")
    list(GET fields 0 name)
    list(GET fields 1 patterns)
    list(GET fields 2 writes)
    string(APPEND declarations "extern \"C\" int zqFuzzRun_${name}(const uint8_t*, size_t);\n")
    set(seeds nullptr)
    if(writes)
      string(APPEND declarations "extern \"C\" void zqFuzzSeeds_${name}(const char*);\n")
      set(seeds "&zqFuzzSeeds_${name}")
    endif()
    string(APPEND rows "    {\"${name}\", &zqFuzzRun_${name}, ${seeds}, \"${patterns}\"},\n")
    list(APPEND entries ${name}_entry)
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/fuzz/fuzztable.cpp)
  file(GENERATE OUTPUT ${table} CONTENT
"// The fuzz targets of this build (written by cmake/ZqFuzz.cmake).
#include \"tools/fuzz/fuzzcorpus.h\"

${declarations}
namespace zq {

const std::vector<FuzzTarget>& fuzzTargets()
{
    static const std::vector<FuzzTarget> targets = {
${rows}    };
    return targets;
}

}  // namespace zq
")
  add_library(zq_fuzzcorpus STATIC ${CMAKE_SOURCE_DIR}/tools/fuzz/fuzzcorpus.cpp ${table})
  target_link_libraries(zq_fuzzcorpus PUBLIC ${entries})
  target_include_directories(zq_fuzzcorpus PUBLIC ${CMAKE_SOURCE_DIR})
  add_executable(zq_fuzzseeds ${CMAKE_SOURCE_DIR}/tools/fuzz/fuzzseeds.cpp)
  target_link_libraries(zq_fuzzseeds PRIVATE zq_fuzzcorpus)
  if(ZQ_BUILD_TESTS)
    zq_tests(zq_fuzzcorpus NAME fuzz_tests DIR ${CMAKE_SOURCE_DIR}/tools/fuzz)
    add_dependencies(fuzz_tests gamedata)
    target_compile_definitions(fuzz_tests PRIVATE ZQ_GAME_FOLDER="${ZQ_GAME_FOLDER}")
  endif()
endfunction()
