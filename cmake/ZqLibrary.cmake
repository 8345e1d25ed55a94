# One library per source folder: every .cpp of the folder and of its sub-folders by concern belongs
# to it, every .cpp in its tests/ folder to its test executable.

set(ZQ_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# Sub-folders that hold no library sources: tests, the test doubles (testsupport, a library of
# their own that only tests, test peers and benchmarks link), fuzz targets, an executable's entry,
# the sample-folder generator.
set(ZQ_NON_LIBRARY_FOLDERS tests testsupport fuzz main gamedata)

# zq_folder_sources(<out-var> <folder>)
# The .cpp and .c files of <folder> and of its sub-folders, less those below the folder's own
# ZQ_NON_LIBRARY_FOLDERS.
function(zq_folder_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.cpp ${folder}/*.c)
  set(sources)
  foreach(file IN LISTS found)
    string(REPLACE "/" ";" parts ${file})
    list(GET parts 0 first)
    list(LENGTH parts depth)
    if(depth EQUAL 1 OR NOT first IN_LIST ZQ_NON_LIBRARY_FOLDERS)
      list(APPEND sources ${folder}/${file})
    endif()
  endforeach()
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# zq_library(<name> [DEPS <targets...>])
function(zq_library name)
  cmake_parse_arguments(ZQ "" "" "DEPS" ${ARGN})
  zq_folder_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ZQ_SOURCE_ROOT})
    target_link_libraries(${name} PUBLIC ${ZQ_DEPS} Threads::Threads)
  else()
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZQ_SOURCE_ROOT})
    target_link_libraries(${name} INTERFACE ${ZQ_DEPS} Threads::Threads)
  endif()
endfunction()

# zq_game_library(<name> FOLDERS <folders...> [DEPS <targets...>])
# One library from the sources of several top-level folders (the game layer); each folder's
# tests/ becomes its own test executable <folder>_tests linking the library.
function(zq_game_library name)
  cmake_parse_arguments(ZQ "" "" "FOLDERS;DEPS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ZQ_FOLDERS)
    zq_folder_sources(folder_sources ${ZQ_SOURCE_ROOT}/${folder})
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ZQ_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ZQ_DEPS} Threads::Threads)
  # The test doubles of every folder's testsupport/ in one library for the folders' tests.
  set(support)
  foreach(folder IN LISTS ZQ_FOLDERS)
    file(GLOB folder_support CONFIGURE_DEPENDS ${ZQ_SOURCE_ROOT}/${folder}/testsupport/*.cpp)
    list(APPEND support ${folder_support})
  endforeach()
  set(support_target)
  if(support AND (ZQ_BUILD_TESTS OR ZQ_BUILD_BENCH))
    add_library(${name}_testsupport STATIC ${support})
    target_link_libraries(${name}_testsupport PUBLIC ${name})
    set(support_target ${name}_testsupport)
  endif()
  foreach(folder IN LISTS ZQ_FOLDERS)
    zq_tests(${name} NAME ${folder}_tests DIR ${ZQ_SOURCE_ROOT}/${folder} DEPS ${support_target})
  endforeach()
endfunction()

# zq_test_support(<library>)
# Builds <library>_testsupport from the testsupport/*.cpp of the current folder: the test doubles
# of the library, for tests, test peers and benchmarks only.
function(zq_test_support library)
  if(NOT ZQ_BUILD_TESTS AND NOT ZQ_BUILD_BENCH)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/*.cpp)
  add_library(${library}_testsupport STATIC ${sources})
  target_link_libraries(${library}_testsupport PUBLIC ${library})
endfunction()

# zq_tests(<library> [NAME <executable>] [DIR <folder>] [DEPS <extra targets...>])
# Builds <library>_tests (or NAME) from the tests/*.cpp of the current folder (or DIR) and
# registers every GoogleTest case with CTest.
function(zq_tests library)
  if(NOT ZQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ZQ "" "NAME;DIR" "DEPS" ${ARGN})
  if(NOT ZQ_DIR)
    set(ZQ_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ZQ_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe ${library}_tests)
  if(ZQ_NAME)
    set(exe ${ZQ_NAME})
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${library} ${ZQ_DEPS} platform_testsupport GTest::gtest GTest::gtest_main
    GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    ZQ_SOURCE_DIR="${ZQ_SOURCE_ROOT}"
    ZQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Every test runs with its own home and XDG folders below the build folder, so that nothing a
  # test forgets to isolate reaches the user's real folders.
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home})
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300
      ENVIRONMENT "HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache")
endfunction()
