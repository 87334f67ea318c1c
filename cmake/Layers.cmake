# One static library per layer. Sources are picked up from the layer's folder so
# that adding a unit means adding its files, nothing else.
# EXCLUDE names sources the layer builds another way.
function(korvantis_layer name)
  cmake_parse_arguments(L "" "" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT srcs)
    # A layer with no units yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPS} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# One test executable per folder of tests; each test runs offscreen.
# NETNS runs the tests in a private network namespace, so they may bind the
# program's fixed ports without meeting each other or a running copy.
function(korvantis_test_dir name)
  cmake_parse_arguments(T "NETNS;APP_MAIN" "" "LIBS;DEPENDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  # APP_MAIN: the tests share one application object; a folder with its own main.cpp
  # sets up what its tests share; others get gtest's.
  if(T_APP_MAIN)
    target_link_libraries(${name} PRIVATE korvantis_test_app)
  elseif(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  foreach(dep ${T_DEPENDS})
    if(TARGET ${dep})
      add_dependencies(${name} ${dep})
    endif()
  endforeach()
  set(lock "")
  if(T_NETNS)
    # Read by the test discovery when it is set up: set it first.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
                 ${PROJECT_SOURCE_DIR}/tests/support/in_netns.sh)
    # Where no namespace can be made the tests share the machine's ports: one at a time.
    set(lock RESOURCE_LOCK korvantis_fixed_ports)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 30
    TEST_PREFIX "${name}.")
endfunction()
