add_library(dravik_warnings INTERFACE)
if(MSVC)
  target_compile_options(dravik_warnings INTERFACE /W4 /permissive-)
else()
  # -Wshadow=local is GCC's spelling; clang (the fuzz preset) has the same check under another name.
  target_compile_options(dravik_warnings INTERFACE -Wall -Wextra -Wpedantic
    $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local> -Wno-unused-parameter)
endif()

option(DRAVIK_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(DRAVIK_SANITIZE AND NOT MSVC)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing instruments all of our code, not just the fuzz entry points.
if(DRAVIK_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
