# Shared build rules: every subsystem is one static library built from the
# sources in its folder, every test folder one executable.
#
# The program's modules take the static libraries in (their symbols stay
# inside them). Tests and benchmarks link shared twins of the same objects
# instead (vellumark_link_shared_twins below), and a program is not linked
# again when only a shared library under it changed: a change to one source
# file links its library, its twin and the module that ships it, not every
# test program above them.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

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

# Files the build writes for the sources to include (the modules' interface hashes).
set(VELLUMARK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# vellumark_module(<name> [DEPENDS targets...])
# A module: code behind a heavy library (FFmpeg, Tesseract…) that the app
# opens with dlopen the first time a feature needs it (src/modules/host/), so
# the program starts without those libraries and keeps working without them.
# vmm_<name> is every .cpp/.h below the calling folder except the entry
# (<Name>ModuleEntry.cpp), for tests that reach inside; vellumark-<name>.so is
# that plus the entry, which exports vellumark_module_<name> and carries the
# module's identity note. It sits beside the app module, where the loader
# looks. A module links Qt, the libraries it wraps and vm_shared (the pure
# code both sides run): a subsystem with state of its own (the platform's
# services, settings) would exist twice, once in the app and once in here.
function(vellumark_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(entry ${sources})
  list(FILTER entry INCLUDE REGEX "ModuleEntry\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "ModuleEntry\\.cpp$")
  vellumark_module_interface(${name})
  add_library(vmm_${name} STATIC ${sources})
  set_target_properties(vmm_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(vmm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${VELLUMARK_GENERATED_DIR})
  target_compile_options(vmm_${name} PRIVATE ${VELLUMARK_WARNINGS})
  target_link_libraries(vmm_${name} PUBLIC Qt6::Core vm_shared ${ARG_DEPENDS})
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

# The hash of a module's interface, which the app expects and the module's
# identity note carries: its api/ headers, every header of the sources they
# include in turn, and the compiler and Qt they are built with. Written to
# modules/<name>/api/ModuleInterface.h under VELLUMARK_GENERATED_DIR (only
# when it changes); any of those headers changing configures again.
function(vellumark_module_interface name)
  file(GLOB queue CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/api/*.h)
  set(seen)
  while(queue)
    list(POP_FRONT queue header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(line MATCHES "\"([^\"]+)\"")
        set(included ${PROJECT_SOURCE_DIR}/src/${CMAKE_MATCH_1})
        if(EXISTS ${included})
          list(APPEND queue ${included})
        endif()
      endif()
    endforeach()
  endwhile()
  list(SORT seen)
  set(text "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} C++${CMAKE_CXX_STANDARD} Qt ${Qt6_VERSION}\n")
  foreach(header IN LISTS seen)
    file(READ ${header} content)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    string(APPEND text "${relative}\n${content}\n")
  endforeach()
  string(SHA256 hash "${text}")
  string(SUBSTRING ${hash} 0 32 hash)
  string(TOUPPER ${name} upper)
  file(CONFIGURE OUTPUT ${VELLUMARK_GENERATED_DIR}/modules/${name}/api/ModuleInterface.h CONTENT
       "#pragma once\n// Generated by vellumark_module_interface: the hash of the module's interface.\n#define VELLUMARK_${upper}_MODULE_INTERFACE \"${hash}\"\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${seen})
endfunction()

# vellumark_link_shared_twins()
# Runs once every folder is read (deferred from here to the end of the top
# level). Gives every subsystem library vm_<name> and every module's vmm_<name>
# a shared twin vm_<name>_shared built from the very same objects (nothing is
# compiled twice), linked against the twins of what the library links, and
# has every target outside src/ (tests, benchmarks) link twins wherever it
# named a library: a test program then holds its own code only. The program,
# its modules and the install tree keep the static libraries.
function(vellumark_link_shared_twins)
  get_property(libraries GLOBAL PROPERTY VELLUMARK_LIBRARIES)
  get_property(modules GLOBAL PROPERTY VELLUMARK_MODULES)
  foreach(module IN LISTS modules)
    string(REGEX REPLACE "^vellumark_(.*)_module$" "vmm_\\1" inside "${module}")
    if(TARGET ${inside})
      list(APPEND libraries ${inside})
    endif()
  endforeach()
  # The names a consumer may link: the libraries and vm_all, the lot.
  set(twinned ${libraries} vm_all)

  # A list of link items with every library of ours replaced by its twin.
  # What a static library passes on for linking only ($<LINK_ONLY:…>: its
  # private libraries) a twin passes on too: tests call some of those
  # libraries themselves.
  function(to_twins items out)
    set(result)
    foreach(item IN LISTS items)
      if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
        set(inner "${CMAKE_MATCH_1}")
        if(inner IN_LIST twinned)
          set(item "$<LINK_ONLY:${inner}_shared>")
        endif()
      elseif(item IN_LIST twinned)
        set(item "${item}_shared")
      endif()
      list(APPEND result "${item}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
  endfunction()

  foreach(library IN LISTS libraries)
    add_library(${library}_shared SHARED $<TARGET_OBJECTS:${library}>)
    set_target_properties(${library}_shared PROPERTIES OUTPUT_NAME ${library} LINKER_LANGUAGE CXX
                          LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/shared
                          AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    get_target_property(links ${library} LINK_LIBRARIES)
    if(links)
      to_twins("${links}" links)
      target_link_libraries(${library}_shared PRIVATE ${links})
    endif()
    get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
    if(interface)
      to_twins("${interface}" interface)
      set_property(TARGET ${library}_shared PROPERTY INTERFACE_LINK_LIBRARIES "${interface}")
    endif()
    foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                     INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES)
      get_target_property(value ${library} ${property})
      if(value)
        set_property(TARGET ${library}_shared PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
  add_library(vm_all_shared INTERFACE)
  get_target_property(all vm_all INTERFACE_LINK_LIBRARIES)
  to_twins("${all}" all)
  target_link_libraries(vm_all_shared INTERFACE ${all})

  # Every folder below the top but src/, and each target made there.
  get_property(folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  list(FILTER folders EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src(/|$)")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      set(properties INTERFACE_LINK_LIBRARIES)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND properties LINK_LIBRARIES)
      endif()
      foreach(property IN LISTS properties)
        get_target_property(links ${target} ${property})
        if(links)
          to_twins("${links}" links)
          set_property(TARGET ${target} PROPERTY ${property} "${links}")
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vellumark_link_shared_twins)
