# Cross-compiles for Windows with MinGW-w64. VEXO_TRIPLET chooses the processor.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXO_TRIPLET)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VEXO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXO_TRIPLET}-windres)

if(VEXO_TRIPLET MATCHES "^x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
endif()
