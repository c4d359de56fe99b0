# Helpers shared by every folder's CMakeLists.txt.

# quill_unity_sources(<sources...>)
# X11's headers define macros with everyday names (None, Bool, Status, Success, ...)
# that break any source after them in a unity batch: a source that includes them
# compiles on its own. The sources are read when CMake configures: after adding such
# an include to a source that is already there, configure again (a new source
# configures by itself, through its folder's glob).
function(quill_unity_sources)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} x11_includes REGEX "#include <(X11/|gdk/x11/)")
    if(x11_includes)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# quill_library(NAME <target> [SOURCES_DIR <dir>] DEPS <targets...> [EXCLUDE <sources...>])
# One static library per framework or app folder, built from every .cpp in the
# folder (recursively) but those EXCLUDE names. Headers are reached from the folder's parent, e.g.
# #include "Foundation/RunLoop.h" or #include "Services/SessionManager.h".
function(quill_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;INCLUDE_ROOT;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  if(sources)
    quill_unity_sources(${sources})
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(ARG_INCLUDE_ROOT)
    target_include_directories(${name} ${scope} ${ARG_INCLUDE_ROOT})
  else()
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    target_include_directories(${name} ${scope} ${parent})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  foreach(pkg IN LISTS ARG_PKG)
    target_link_libraries(${name} ${scope} PkgConfig::${pkg})
  endforeach()
  # Platform libraries are collected so that app code can link them all (PlatformAll).
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/platform/")
    set_property(GLOBAL APPEND PROPERTY QUILL_PLATFORM_LIBRARIES ${name})
  endif()
endfunction()

# quill_app_library(<Folder> [DEPS <app libraries...>])
# The app folder Quillscope/<Folder> as the library Quillscope<Folder>, linked
# against every platform library and the app libraries it names.
function(quill_app_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  quill_library(Quillscope${folder} DEPS PlatformAll ${ARG_DEPS})
endfunction()

# quill_test(NAME <target> DEPS <targets...> [LABELS <labels>] [TIMEOUT <seconds>] [XVFB])
# A GoogleTest binary from every .cpp in the current folder. Each test case
# runs as its own process, so process-long singletons start fresh per case,
# and may take TIMEOUT seconds: unless given, 120, and 600 for the integration
# and e2e tests (real engines and processes, which a loaded machine slows
# twenty times over: the time limit only catches a case that hangs).
# A binary labelled tsan is also built and run under ThreadSanitizer (the
# tsan preset's target tsan-tests builds exactly those): keep such binaries
# to the threaded tests. Likewise the asan preset builds unit-tests and
# stress-tests, the labels it runs.
function(quill_test name)
  cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "DEPS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    if("integration" IN_LIST ARG_LABELS OR "e2e" IN_LIST ARG_LABELS)
      set(ARG_TIMEOUT 600)
    else()
      set(ARG_TIMEOUT 120)
    endif()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  quill_unity_sources(${sources})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} QuillTestSupport GTest::gmock)
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  # Each label has a target <label>-tests that builds the binaries carrying it
  # (quill_label_targets), so that a configuration that runs only some labels
  # builds only their binaries.
  foreach(label IN LISTS labels)
    set_property(GLOBAL APPEND PROPERTY QUILL_TEST_LABELS ${label})
    set_property(GLOBAL APPEND PROPERTY QUILL_LABEL_TESTS_${label} ${name})
  endforeach()
  # Longer tests start first (CTest runs in descending COST until it has timings of its
  # own): a soak test that a fresh clone starts last, under the sanitizers minutes long,
  # would leave the other test jobs' cores idle while it ends.
  if("stress" IN_LIST labels)
    set(cost 1000)
  elseif("integration" IN_LIST labels OR "e2e" IN_LIST labels)
    set(cost 100)
  else()
    set(cost 1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${cost})
  # gtest_discover_tests flattens list-valued PROPERTIES, so the labels and the
  # environment (lists) are set by a CTest include file that runs after
  # discovery, over the ${name}_TESTS list that discovery defines.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file} "foreach(test IN LISTS ${name}_TESTS)
  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\" ENVIRONMENT
    \"QUILLSCOPE_TEST=1;QUILLSCOPE_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLSCOPE_RESOURCES=${PROJECT_SOURCE_DIR}/Quillscope/Resources;QUILLSCOPE_BINARY_DIR=${PROJECT_BINARY_DIR}\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# quill_label_targets(): after every quill_test, one target per test label,
# <label>-tests (unit-tests, integration-tests, e2e-tests, stress-tests,
# tsan-tests, ...), that builds the test binaries with that label and what
# they link, nothing else. A label no binary carries (yet) still gets its
# target, empty, so that the presets that name one keep working.
function(quill_label_targets)
  get_property(labels GLOBAL PROPERTY QUILL_TEST_LABELS)
  list(APPEND labels unit integration e2e stress tsan)
  list(REMOVE_DUPLICATES labels)
  foreach(label IN LISTS labels)
    get_property(binaries GLOBAL PROPERTY QUILL_LABEL_TESTS_${label})
    add_custom_target(${label}-tests)
    if(binaries)
      add_dependencies(${label}-tests ${binaries})
    endif()
  endforeach()
endfunction()
