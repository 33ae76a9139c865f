# One helper per kind of deliverable, so that every library and program is built with the
# same options. Sources are every .cpp below src/ (tests: below tests/).

set(PLEXARO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PLEXARO_COMPANY "Zorvane" CACHE STRING "Company name in the version texts of every file")

# Compiles the file's version texts into `target` as an ELF note (see VersionNote.cpp.in):
# file and product version from the project version, the description (default: the target's
# name) and the company.
function(plexaro_add_version_note target description)
  if(NOT description)
    set(description "${target}")
  endif()
  set(PLEXARO_NOTE_TARGET "${target}")
  set(PLEXARO_NOTE_FILE_VERSION "${PROJECT_VERSION}")
  set(PLEXARO_NOTE_PRODUCT_VERSION "${PROJECT_VERSION}")
  set(PLEXARO_NOTE_DESCRIPTION "${description}")
  set(PLEXARO_NOTE_COMPANY "${PLEXARO_COMPANY}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionNote.cpp)
  configure_file(${PLEXARO_CMAKE_DIR}/VersionNote.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

function(plexaro_apply_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
                                           -Wno-missing-field-initializers)
  if(PLEXARO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(PLEXARO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The instrumentation defeats g++'s flow analysis: std::regex and std::function, among
    # others, then draw maybe-uninitialized warnings that the plain build does not.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(PLEXARO_FUZZ)
    # Coverage for libFuzzer in every library; only the fuzz programs link its driver.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(PLEXARO_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(PLEXARO_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# plexaro_add_library(NAME [MODULE] [SUFFIX .hcd] [DESCRIPTION text] DEPS <public deps>
#                     PRIVATE_DEPS <private deps>)
function(plexaro_add_library name)
  cmake_parse_arguments(ARG "MODULE" "SUFFIX;DESCRIPTION" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(ARG_MODULE)
    add_library(${name} MODULE ${srcs})
  elseif(PLEXARO_FUZZ)
    # libFuzzer and clang's sanitizer runtimes live in the fuzz program: its libraries are
    # linked into it.
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} SHARED ${srcs})
  endif()
  if(ARG_SUFFIX)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "${ARG_SUFFIX}")
  endif()
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  target_compile_definitions(${name} PRIVATE
    PLEXARO_VERSION_TEXT="${PROJECT_VERSION}" PLEXARO_MODULE_NAME="${name}")
  plexaro_apply_options(${name})
  plexaro_add_version_note(${name} "${ARG_DESCRIPTION}")
  install(TARGETS ${name} LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
endfunction()

# plexaro_add_program(NAME [DESCRIPTION text] DEPS <deps>): sources below src/.
function(plexaro_add_program name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE
    PLEXARO_VERSION_TEXT="${PROJECT_VERSION}" PLEXARO_MODULE_NAME="${name}")
  plexaro_apply_options(${name})
  plexaro_add_version_note(${name} "${ARG_DESCRIPTION}")
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# plexaro_add_tests(NAME DEPS <deps> [LABELS ...] [TIMEOUT s] [SYSTEM_TESTS patterns...]
#                   [SANITIZER_UNSAFE patterns...]): one test binary from tests/*.cpp.
# SYSTEM_TESTS: GoogleTest filter patterns (Suite.Test, wildcards allowed) of the tests that
# start processes; they carry the label `system`, so that `ctest -LE system` is a fast unit run.
# SANITIZER_UNSAFE: patterns of tests that cannot run under a sanitizer (deliberate faults in
# child processes, which the sanitizer reports before the code under test sees them); they
# carry the labels `system` and `no-sanitizer`, which the sanitizer test presets leave out.
function(plexaro_add_tests name)
  if(NOT PLEXARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;LABELS;SYSTEM_TESTS;SANITIZER_UNSAFE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                             ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} PlexaroTesting GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PLEXARO_VERSION_TEXT="${PROJECT_VERSION}")
  plexaro_apply_options(${name})
  plexaro_add_version_note(${name} "")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(PLEXARO_SANITIZE)
    # Instrumented code runs several times slower; the tests' own deadlines stretch by the
    # preset's PLEXARO_TEST_TIME_SCALE, and ctest's limit with them.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  # Each group is discovered with its own filter ("positive-negative"). Labels are set once
  # ctest has read the discovered names (kept in one list variable per group): several labels
  # would not survive the way gtest_discover_tests hands its properties on.
  list(JOIN ARG_SYSTEM_TESTS ":" system)
  list(JOIN ARG_SANITIZER_UNSAFE ":" unsafe)
  set(excluded ${ARG_SYSTEM_TESTS} ${ARG_SANITIZER_UNSAFE})
  list(JOIN excluded ":" excluded)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script} "")
  if(unsafe)
    plexaro_discover_group(${name} ${name}_UNSAFE "${unsafe}" ${ARG_TIMEOUT} ${script}
                           ${ARG_LABELS} system no-sanitizer)
  endif()
  if(system)
    set(filter "${system}")
    if(unsafe)
      set(filter "${filter}-${unsafe}")
    endif()
    plexaro_discover_group(${name} ${name}_SYSTEM "${filter}" ${ARG_TIMEOUT} ${script}
                           ${ARG_LABELS} system)
  endif()
  set(others "*")
  if(excluded)
    set(others "-${excluded}")
  endif()
  plexaro_discover_group(${name} ${name}_TESTS "${others}" ${ARG_TIMEOUT} ${script} ${ARG_LABELS})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Discovers the tests of `name` that `filter` selects into the ctest-time list `list`, and has
# `script` give them the labels that follow the fixed arguments.
function(plexaro_discover_group name list filter timeout script)
  gtest_discover_tests(${name}
    TEST_LIST ${list}
    TEST_FILTER "${filter}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout})
  set(labels ${ARGN})
  list(REMOVE_DUPLICATES labels)
  if(labels)
    file(APPEND ${script}
      "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  endif()
endfunction()
