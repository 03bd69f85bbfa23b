# libFuzzer target for image data: gzip and CCZ unpacking, format detection
# and every decoder. Included from this folder's CMakeLists.txt when
# ENGINE_FUZZ is on.
add_executable(image_fuzz ${CMAKE_CURRENT_LIST_DIR}/image_fuzz.cpp)
target_link_libraries(image_fuzz PRIVATE engine project_warnings)
target_compile_options(image_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(image_fuzz PRIVATE -fsanitize=fuzzer)
# Decoders cap what they allocate at 8 MiB instead of 2 GiB in this build,
# so that crafted sizes cannot make every run slow.
target_compile_definitions(engine PRIVATE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
