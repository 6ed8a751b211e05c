# Cross build for arm64 (aarch64) on a Debian amd64 machine: Debian's cross compiler and
# the arm64 libraries that multiarch installs beside the native ones
# (scripts/install-deps-arm64.sh puts both there). The build-time tools still run
# natively, so such a build also names a native build folder: -DKOLBRIN_HOST_BUILD=DIR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Its pkg-config reads only the arm64 .pc files (and the architecture-free ones).
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# Multiarch keeps both architectures under /: libraries are told apart by their
# folder (CMAKE_LIBRARY_ARCHITECTURE), programs found are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The arm64 programs run here under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# libwebsockets' development package cannot be installed beside the native one (its
# lws_config.h names the library's folder, and nothing else differs), so the arm64
# library is linked through a .pc file of this build's own, with the native headers.
# Made once, for the build itself: a check compiled meanwhile must not point it elsewhere.
get_property(KOLBRIN_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
file(GLOB KOLBRIN_ARM64_LWS /usr/lib/aarch64-linux-gnu/libwebsockets.so.*)
if(KOLBRIN_ARM64_LWS AND NOT KOLBRIN_IN_TRY_COMPILE)
  list(GET KOLBRIN_ARM64_LWS 0 KOLBRIN_ARM64_LWS)
  set(KOLBRIN_ARM64_SHIM ${CMAKE_BINARY_DIR}/arm64-shim)
  file(MAKE_DIRECTORY ${KOLBRIN_ARM64_SHIM}/lib)
  file(CREATE_LINK ${KOLBRIN_ARM64_LWS} ${KOLBRIN_ARM64_SHIM}/lib/libwebsockets.so SYMBOLIC)
  file(WRITE ${KOLBRIN_ARM64_SHIM}/libwebsockets.pc
       "libdir=${KOLBRIN_ARM64_SHIM}/lib\nincludedir=/usr/include\n\nName: libwebsockets\n"
       "Description: Websockets server and client library\nVersion: 4.1.6\n"
       "Libs: -L\${libdir} -lwebsockets\nCflags: -I\${includedir}\nRequires: libcap\n")
  set(ENV{PKG_CONFIG_PATH} ${KOLBRIN_ARM64_SHIM})
endif()
