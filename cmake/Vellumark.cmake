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

# vellumark_test(<name> [DESKTOP] [GROUPED] [LIBS targets...] [TIMEOUT seconds] [PROCESSORS n])
# Builds test_<name> from every .cpp in the calling folder plus the shared
# test main. DESKTOP tests run inside their own Xvfb/openbox/PulseAudio
# desktop; the others run headless. PROCESSORS tells ctest how many cores a
# test keeps busy (encoders), so parallel runs leave timing-sensitive tests room.
# GROUPED programs get no ctest entry of their own: vellumark_test_group
# gives each group of their suites one, and vellumark_test_groups_complete
# checks that every suite is in a group.
function(vellumark_test name)
  cmake_parse_arguments(ARG "DESKTOP;GROUPED" "TIMEOUT;PROCESSORS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(test_${name} PRIVATE vm_testsupport ${ARG_LIBS})
  set_property(TARGET test_${name} PROPERTY VELLUMARK_DESKTOP ${ARG_DESKTOP})
  if(ARG_GROUPED)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  vellumark_add_test_entry(${name} test_${name} "${ARG_DESKTOP}" "" "${ARG_TIMEOUT}" "${ARG_PROCESSORS}" "")
endfunction()

# One ctest entry running a test program, on the test desktop or headless.
function(vellumark_add_test_entry entry target desktop filter timeout processors environment)
  set(command $<TARGET_FILE:${target}>)
  if(filter)
    list(APPEND command --gtest_filter=${filter})
  endif()
  if(desktop)
    add_test(NAME ${entry} COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-desktop.sh ${command})
    set_tests_properties(${entry} PROPERTIES LABELS desktop)
  else()
    add_test(NAME ${entry} COMMAND ${command})
    list(APPEND environment QT_QPA_PLATFORM=offscreen VELLUMARK_HEADLESS=1)
  endif()
  set_tests_properties(${entry} PROPERTIES TIMEOUT ${timeout})
  if(environment)
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(processors)
    set_tests_properties(${entry} PROPERTIES PROCESSORS ${processors})
  endif()
endfunction()

# vellumark_test_group(<name> <group> SUITES suites... TIMEOUT seconds [PROCESSORS n] [METACITY] [XFWM4]
#                      [ENVIRONMENT vars...])
# The ctest entry <name>_<group> runs the named suites of the GROUPED program
# test_<name>, so one slow flow neither holds up nor takes down the others and
# the groups run in parallel. METACITY runs them once more under the second
# window manager, as <name>_<group>_metacity; XFWM4 under a third, as
# <name>_<group>_xfwm4. ENVIRONMENT (NAME=value) is set for every run, the
# test desktop's own choices among them.
function(vellumark_test_group name group)
  cmake_parse_arguments(ARG "METACITY;XFWM4" "TIMEOUT;PROCESSORS" "SUITES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SUITES OR NOT ARG_TIMEOUT)
    message(FATAL_ERROR "vellumark_test_group(${name} ${group}): SUITES and TIMEOUT are needed")
  endif()
  get_property(grouped GLOBAL PROPERTY VELLUMARK_GROUPED_SUITES_${name})
  foreach(suite ${ARG_SUITES})
    if(suite IN_LIST grouped)
      message(FATAL_ERROR "vellumark_test_group(${name} ${group}): ${suite} is in another group already")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELLUMARK_GROUPED_SUITES_${name} ${ARG_SUITES})
  list(TRANSFORM ARG_SUITES APPEND ".*" OUTPUT_VARIABLE patterns)
  list(JOIN patterns ":" filter)
  get_property(desktop TARGET test_${name} PROPERTY VELLUMARK_DESKTOP)
  vellumark_add_test_entry(${name}_${group} test_${name} "${desktop}" "${filter}" "${ARG_TIMEOUT}" "${ARG_PROCESSORS}"
                           "${ARG_ENVIRONMENT}")
  foreach(wm metacity xfwm4)
    string(TOUPPER ${wm} option)
    if(ARG_${option})
      set(environment ${ARG_ENVIRONMENT} VELLUMARK_WM=${wm})
      vellumark_add_test_entry(${name}_${group}_${wm} test_${name} "${desktop}" "${filter}" "${ARG_TIMEOUT}"
                               "${ARG_PROCESSORS}" "${environment}")
    endif()
  endforeach()
endfunction()

# vellumark_test_groups_complete(<name>)
# The ctest entry <name>_groups fails when a suite of test_<name> is in no
# group (it would never run) or a group names a suite the program lacks.
function(vellumark_test_groups_complete name)
  get_property(grouped GLOBAL PROPERTY VELLUMARK_GROUPED_SUITES_${name})
  list(JOIN grouped "," grouped)
  add_test(NAME ${name}_groups
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:test_${name}> -DSUITES=${grouped}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check-test-groups.cmake)
  set_tests_properties(${name}_groups PROPERTIES TIMEOUT 60
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELLUMARK_HEADLESS=1")
endfunction()

# vellumark_module(<name> [DEPENDS targets...])
# A module: code behind a heavy library (FFmpeg, Tesseract…) that the app
# opens with dlopen the first time a feature needs it (src/modules/host/), so
# the program starts without those libraries and keeps working without them.
# vmm_<name> is every .cpp/.h below the calling folder except the entry
# (<Name>ModuleEntry.cpp), for tests that reach inside; vellumark-<name>.so is
# that plus the entry, the one symbol it exports. It sits beside the app
# module, where the loader looks. A module links Qt and the libraries it wraps,
# and pure code only: a subsystem with state of its own (the platform's
# services, settings) would exist twice, once in the app and once in here.
function(vellumark_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(entry ${sources})
  list(FILTER entry INCLUDE REGEX "ModuleEntry\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "ModuleEntry\\.cpp$")
  add_library(vmm_${name} STATIC ${sources})
  set_target_properties(vmm_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(vmm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(vmm_${name} PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(vmm_${name} PUBLIC Qt6::Core ${ARG_DEPENDS})
  add_library(vellumark_${name}_module MODULE ${entry})
  set_target_properties(vellumark_${name}_module PROPERTIES OUTPUT_NAME vellumark-${name} PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${VELLUMARK_MODULE_BUILD_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(vellumark_${name}_module PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(vellumark_${name}_module PRIVATE vmm_${name})
  target_link_options(vellumark_${name}_module PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined -Wl,--as-needed)
  install(TARGETS vellumark_${name}_module LIBRARY DESTINATION ${VELLUMARK_APP_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY VELLUMARK_MODULES vellumark_${name}_module)
endfunction()
