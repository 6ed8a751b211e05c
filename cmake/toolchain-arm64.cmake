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
