#!/usr/bin/env bash
# Installs what is missing, makes a Release build and from it the Debian package
# build/kolbrin_<version>_<arch>.deb (dependencies found by dpkg-shlibdeps), then checks
# the package with lintian: any error fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
(cd build && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb=build/kolbrin_${version}_$(dpkg --print-architecture).deb
echo "lintian $deb:"
lintian --display-info --fail-on error "$deb"
echo "made $deb"
