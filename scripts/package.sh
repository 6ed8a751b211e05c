#!/usr/bin/env bash
# Installs what is missing, makes a Release build and from it the Debian package
# kolbrin_<version>_<arch>.deb (dependencies found by dpkg-shlibdeps), then checks the
# package with lintian: any error fails.
#   package.sh                 this machine's architecture: build/kolbrin_<version>_amd64.deb
#   package.sh --arch arm64    cross-built here: build-arm64/kolbrin_<version>_arm64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch=$native
case "${1:-}" in
  "") ;;
  --arch) arch=${2:?"--arch needs an architecture (arm64)"} ;;
  *) echo "usage: package.sh [--arch arm64]" >&2; exit 2 ;;
esac

if [ "$arch" = "$native" ]; then
  build=build
  ./scripts/build.sh
elif [ "$arch" = arm64 ]; then
  build=build-arm64
  ./scripts/install-deps-arm64.sh
  # The cross build runs the generator and the icon cutter of the native build.
  ./scripts/build.sh --target assetgen kolbrin_make_icon
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake \
        -DKOLBRIN_HOST_BUILD="$PWD/build"
  cmake --build "$build" -j"$(nproc)"
else
  echo "package.sh: no build for $arch here (this machine's $native, or arm64)" >&2
  exit 2
fi
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/kolbrin_${version}_${arch}.deb
echo "lintian $deb:"
lintian --display-info --fail-on error "$deb"
echo "made $deb"
