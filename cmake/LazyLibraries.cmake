# vellumark_lazy_stubs(<target> ARCHIVES <static library targets>... LIBRARIES <shared library files>...)
# Gives <target> a stub for every function the archives call in one of the
# libraries: the library is opened on the first call into it instead of when
# the program starts (src/lazyload/). With -Wl,--as-needed the target then
# no longer names those libraries. x86-64 only.
function(vellumark_lazy_stubs target)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;LIBRARIES" ${ARGN})
  set(archives)
  foreach(archive ${ARG_ARCHIVES})
    list(APPEND archives $<TARGET_FILE:${archive}>)
  endforeach()
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy_stubs.S)
  add_custom_command(OUTPUT ${stubs}
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/lazy-stubs.sh ${stubs} ${CMAKE_NM} ${CMAKE_OBJDUMP}
            --archives ${archives} --libraries ${ARG_LIBRARIES}
    DEPENDS ${ARG_ARCHIVES} ${PROJECT_SOURCE_DIR}/cmake/lazy-stubs.sh ${ARG_LIBRARIES}
    COMMENT "Writing the lazy-binding stubs of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stubs} ${PROJECT_SOURCE_DIR}/src/lazyload/LazyResolve.S
                 ${PROJECT_SOURCE_DIR}/src/lazyload/LazyLibrary.cpp)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
