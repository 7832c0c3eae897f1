# Cross-compiling for Windows with Debian's mingw-w64 (i686, posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZOLVA_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOLVA_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOLVA_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOLVA_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZOLVA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Release at -O2: GCC 12's -O3 inlining raises false -Warray-bounds/-Wrestrict reports inside
# libstdc++ string code, and -O2 is the usual level for a shipped client. (Cache entries, because
# CMake appends its own -O3 to any *_INIT value.)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
