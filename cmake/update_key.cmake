# The public key that update files must be signed with. It is built into the program from one setting,
# so the maker's release builds carry the maker's key; no private key belongs in the repository.
#
#   BRANTELO_UPDATE_PUBLIC_KEY     128 hexadecimal digits, X then Y of the P-256 point
#                                  (what `node tools/qvrupd.mjs keygen|pubkey` prints).
#   BRANTELO_UPDATE_TEST_KEY_FILE  used only when the public key is empty: a private key (PEM) whose public
#                                  half is built in; made when the file does not exist yet. Give two builds
#                                  (Linux, Windows) the same file and they accept the same test updates.
#                                  Default: update-test-key.pem in the build folder.
#
# With a test key, its private key is also found as update-test-key.pem in the build folder, beside the
# program, where the host tests look for it.
set(BRANTELO_UPDATE_PUBLIC_KEY "" CACHE STRING "Update-signing public key: 128 hex digits, X then Y")
set(BRANTELO_UPDATE_TEST_KEY_FILE "" CACHE FILEPATH "Private test key (PEM) used when BRANTELO_UPDATE_PUBLIC_KEY is empty")

set(_update_key_hex "${BRANTELO_UPDATE_PUBLIC_KEY}")
if(_update_key_hex STREQUAL "")
  set(_test_key_copy ${CMAKE_BINARY_DIR}/update-test-key.pem)
  if(BRANTELO_UPDATE_TEST_KEY_FILE STREQUAL "")
    set(_test_key ${_test_key_copy})
  else()
    get_filename_component(_test_key "${BRANTELO_UPDATE_TEST_KEY_FILE}" ABSOLUTE)
  endif()
  if(NOT EXISTS "${_test_key}")
    get_filename_component(_test_key_dir "${_test_key}" DIRECTORY)
    file(MAKE_DIRECTORY "${_test_key_dir}")
    execute_process(COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/qvrupd.mjs keygen "${_test_key}"
                    RESULT_VARIABLE _rc OUTPUT_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "Could not make the test update key ${_test_key}")
    endif()
  endif()
  execute_process(COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tools/qvrupd.mjs pubkey "${_test_key}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _update_key_hex OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not read the test update key ${_test_key}")
  endif()
  if(NOT _test_key STREQUAL _test_key_copy)
    configure_file("${_test_key}" "${_test_key_copy}" COPYONLY)
  endif()
  message(STATUS "Update key: test key ${_test_key} (set BRANTELO_UPDATE_PUBLIC_KEY for a release)")
else()
  message(STATUS "Update key: ${_update_key_hex}")
endif()

string(LENGTH "${_update_key_hex}" _len)
if(NOT _len EQUAL 128 OR NOT _update_key_hex MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "BRANTELO_UPDATE_PUBLIC_KEY must be 128 hexadecimal digits (X then Y), not \"${_update_key_hex}\"")
endif()
string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1, " _update_key_bytes "${_update_key_hex}")
set(_update_key_cpp ${CMAKE_BINARY_DIR}/generated/update_key.cpp)
file(CONFIGURE OUTPUT ${_update_key_cpp} CONTENT
"// Made by cmake/update_key.cmake from the build setting BRANTELO_UPDATE_PUBLIC_KEY.
#include \"actions/update_check.h\"

namespace brantelo {

const UpdateKey& builtin_update_key() {
    static constexpr UpdateKey key{{${_update_key_bytes}}};
    return key;
}

}  // namespace brantelo
")
target_sources(brantelo_actions PRIVATE ${_update_key_cpp})

