# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNO_MINGW}-windres)

# Headers and libraries come from the mingw sysroot and from the prefixes added on the command line
# (the Qt for Windows); programs run during the build are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VARNO_MINGW})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the mingw sysroot only, never the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${VARNO_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
