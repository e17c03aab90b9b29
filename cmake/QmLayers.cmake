# One static library per layer (and per subsystem folder): every .cpp under src/<name>/
# belongs to it. DEPS names the layers it may use (and outside libraries its headers expose);
# LIBS the libraries only its .cpp files use.
#
# Each layer's headers are seen through an include root of its own, <build>/layers/<name>/,
# holding one link <name> -> src/<name>: "engine/x.hpp" is found by code that links qm_engine,
# and "net/x.hpp" from a layer below net fails to compile (no such file), because src/ itself
# is on no include path.
#
# A layer may be split into sub-layers by role: qm_layer(net/wire ...) builds qm_net_wire from
# src/net/wire/ with the root <build>/layers/net_wire/ holding net/wire -> src/net/wire, so
# "net/wire/x.hpp" is seen only by what links qm_net_wire. The parent then takes FLAT (only the
# .cpp files directly in its folder) and links its sub-layers.
function(qm_layer name)
  cmake_parse_arguments(L "FLAT" "" "DEPS;LIBS" ${ARGN})
  string(REPLACE "/" "_" target ${name})
  if(L_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  endif()
  add_library(qm_${target} STATIC ${srcs})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  target_include_directories(qm_${target} PUBLIC ${root})
  target_link_libraries(qm_${target} PUBLIC ${L_DEPS} PRIVATE ${L_LIBS})
  set_target_properties(qm_${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# One GoogleTest binary per layer from tests/<layer>/*_test.cpp.
function(qm_layer_tests name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  # Tests between test hosts in network namespaces run in a process of their own.
  list(FILTER srcs EXCLUDE REGEX "/netns/")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE qm_${name} qm_testsupport GTest::gtest_main ${ARGN})
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "QM_ASSETS_DIR=${PROJECT_SOURCE_DIR}/assets;ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=offscreen;XDG_RUNTIME_DIR=${QM_TEST_RUNTIME_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp"
    DISCOVERY_TIMEOUT 60)
endfunction()
