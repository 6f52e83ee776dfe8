# plc_library(NAME [DIR dir] [DEPS lib...]): a static library from every .cpp of
# the current folder (or DIR), with the source root on the include path.
function(plc_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;SOURCES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# plc_test(NAME DEPS lib...): one GoogleTest executable from every .cpp of the
# current test folder, registered with CTest test by test.
function(plc_test name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES;PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PLC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PLC_BIN_DIR="${PLC_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" ${A_PROPERTIES})
endfunction()

# plc_require_qt_free(TARGET): stops the configuration when the target links
# any Qt library, directly or through the libraries it links.
function(plc_require_qt_free target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[0-9]*::|^Qt[0-9]*[A-Z]")
      message(FATAL_ERROR "${target} must not link Qt, but reaches ${current}")
    endif()
    if(TARGET ${current})
      get_target_property(libs ${current} LINK_LIBRARIES)
      if(libs)
        list(APPEND pending ${libs})
      endif()
    endif()
  endwhile()
endfunction()
