# libFuzzer target for image decoding (gzip / CCZ unpacking, detection and
# every decoder). Included from fuzz/CMakeLists.txt when ENGINE_FUZZ is on;
# the engine library is then built with coverage instrumentation.
add_executable(image_fuzz ${CMAKE_CURRENT_LIST_DIR}/image_fuzz.cpp)
target_link_libraries(image_fuzz PRIVATE engine project_warnings)
target_compile_options(image_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(image_fuzz PRIVATE -fsanitize=fuzzer)
