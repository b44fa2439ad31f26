# What every target of the project gets: the warnings, the includes from the source root, and on Windows
# the system definitions and (for programs) the static runtime.

set(BRANTELO_WARNINGS -Wall -Wextra -Wpedantic -Werror)
set(BRANTELO_WINDOWS_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# brantelo_target(<target> [PROGRAM]): a library or program of the project's own code.
function(brantelo_target target)
  cmake_parse_arguments(ARG "PROGRAM" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${BRANTELO_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${BRANTELO_GENERATED_INCLUDE})
  if(WIN32)
    target_compile_definitions(${target} PUBLIC ${BRANTELO_WINDOWS_DEFINITIONS})
    if(ARG_PROGRAM)
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
  endif()
endfunction()
