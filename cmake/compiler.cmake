set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Every build rounds alike, so every build writes the same bytes.
add_compile_options(-msse2 -mfpmath=sse -ffp-contract=off)

# GCC 12 may address a row from a null base in a loop that walks it at two strides. It then takes that for a null
# dereference, finds the function free of effects, and drops the calls to it.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-delete-null-pointer-checks>)

set(VEXO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers -Werror)

if(WIN32)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
  # GCC for Windows does not align the stack for AVX spills.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
  # It also lets a caller keep values in the registers that its own copy of an inline function leaves alone, although
  # the linker may choose another file's copy.
  add_compile_options(-fno-ipa-ra)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # 32-bit callers promise a stack aligned to four bytes only.
    add_compile_options(-mincoming-stack-boundary=2)
  endif()
  add_link_options(-static)
endif()

if(VEXO_SANITIZE)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VEXO_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
