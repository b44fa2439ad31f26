# The Windows program is reproducible: two builds of one commit, in any folders, give the same bytes.
# - No build path in the binary: the source and build folders are written as "." and "build" wherever
#   the compiler records a file name (__FILE__, debug data before stripping).
# - No time in the binary: the linker writes 0 for the time stamp of the PE header (and of the export
#   and resource tables it makes); script/release also sets SOURCE_DATE_EPOCH from the commit.
# The resource compiler (windres) and the embedded page (tools/embed_assets.mjs) write neither.
if(WIN32)
  add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=build" "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
  add_link_options("-Wl,--no-insert-timestamp")
endif()
