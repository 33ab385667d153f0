# Shared build rules: every subsystem is one static library built from the
# sources in its folder, every test folder one executable.

set(VELLUMARK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
if(VELLUMARK_WERROR)
  list(APPEND VELLUMARK_WARNINGS -Werror)
endif()

# vellumark_library(<name> [DEPENDS targets...])
# Builds vm_<name> from every .cpp/.h below the calling folder.
function(vellumark_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(vm_${name} STATIC ${sources})
  target_include_directories(vm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(vm_${name} PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(vm_${name} PUBLIC Qt6::Core ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VELLUMARK_LIBRARIES vm_${name})
endfunction()

# vellumark_test(<name> [DESKTOP] [LIBS targets...] [TIMEOUT seconds] [PROCESSORS n])
# Builds test_<name> from every .cpp in the calling folder plus the shared
# test main. DESKTOP tests run inside their own Xvfb/openbox/PulseAudio
# desktop; the others run headless. PROCESSORS tells ctest how many cores a
# test keeps busy (encoders), so parallel runs leave timing-sensitive tests room.
function(vellumark_test name)
  cmake_parse_arguments(ARG "DESKTOP" "TIMEOUT;PROCESSORS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(test_${name} PRIVATE vm_testsupport ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(ARG_DESKTOP)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-desktop.sh $<TARGET_FILE:test_${name}>)
    set_tests_properties(${name} PROPERTIES LABELS desktop)
  else()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:test_${name}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELLUMARK_HEADLESS=1")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${ARG_PROCESSORS})
  endif()
endfunction()
