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
    # $<LINK_ONLY:lib> and the like name the library inside.
    string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" current "${current}")
    if(current STREQUAL "" OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[0-9]*::|^Qt[0-9]*[A-Z]|(^|/)libQt[0-9]")
      message(FATAL_ERROR "${target} must not link Qt, but reaches ${current}")
    endif()
    if(TARGET ${current})
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libs ${current} ${property})
        if(libs)
          list(APPEND pending ${libs})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

# plc_qt_free(TARGET...): libraries that are plain C++ and never link Qt,
# directly or through another library. Each library that must stay free of Qt
# names itself here where it is defined; the check runs once the whole tree is
# configured (when every library is known) and fails the configuration.
function(plc_qt_free)
  set_property(GLOBAL APPEND PROPERTY PLC_QT_FREE_TARGETS ${ARGN})
endfunction()

function(plc_check_qt_free)
  get_property(targets GLOBAL PROPERTY PLC_QT_FREE_TARGETS)
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "plc_qt_free: ${target} is no library of this tree")
    endif()
    plc_require_qt_free(${target})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL plc_check_qt_free)

# plc_image_resources(VAR NAME GLOB): compiles the PNG files of the resources
# folder that GLOB (relative to it) matches into a Qt resource NAME, each
# under its path there (":/workbench/images/117.png"); VAR gets the sources.
# Code registers it with Q_INIT_RESOURCE(NAME) before the first use.
function(plc_image_resources var name pattern)
  file(GLOB images RELATIVE ${CMAKE_SOURCE_DIR}/resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/${pattern})
  set(qrc "<RCC><qresource prefix=\"/\">\n")
  foreach(image ${images})
    string(APPEND qrc "  <file alias=\"${image}\">${CMAKE_SOURCE_DIR}/resources/${image}</file>\n")
  endforeach()
  string(APPEND qrc "</qresource></RCC>\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc CONTENT "${qrc}")
  qt_add_resources(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
