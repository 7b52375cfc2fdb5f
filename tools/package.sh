#!/usr/bin/env bash
# Builds the Debian packages into OUT (build-package by default) with
# dpkg-buildpackage and debian/ (the program pay with its manual page; the
# runtime libraries libttt5-1, libttt5-terminal1 and libttt5-script1, each
# named after its SONAME; libttt5-dev, the headers, static libraries, links,
# CMake package and pkg-config files), for this machine's architecture or
# for ARCH (arm64: a cross build), then checks every package with lintian,
# failing on any error or warning. The build runs in a copy of the source
# tree inside OUT: dpkg-buildpackage writes its packages next to the tree it
# builds, which would otherwise be the folder above the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build-package}")
JOBS=${JOBS:-$(nproc)}
ARCH=${ARCH:-$(dpkg --print-architecture)}
VERSION=$(sed -n 's/^project(pay VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
REVISION=1
MAINTAINER=$(sed -n 's/^Maintainer: //p' debian/control)
SOURCE=$OUT/src/pay-$VERSION
rm -rf "$OUT"
mkdir -p "$SOURCE"

# The tree as it stands (tracked files and new ones git does not ignore;
# everything but the build folders where this is not a git checkout).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$SOURCE"
  DATE=$(git log -1 --format=%aD)
else
  tar --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$SOURCE"
  DATE=$(date -R)
fi

# The version is written once, in CMakeLists.txt's project(): the package's
# changelog entry is made from it, dated at the last commit (the packages'
# timestamps follow it, so the same commit builds the same packages).
cat >"$SOURCE/debian/changelog" <<CHANGELOG
pay ($VERSION-$REVISION) unstable; urgency=medium

  * pay and the ttt5 library $VERSION, packaged from the source tree.

 -- $MAINTAINER  $DATE
CHANGELOG

# Binary packages only (-b): there is no upstream tarball to make a source
# package from. The host architecture set makes a cross build.
(cd "$SOURCE" && dpkg-buildpackage -b -us -uc -a"$ARCH" -j"$JOBS") >"$OUT/build.log" 2>&1 || {
  tail -n 60 "$OUT/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $OUT/build.log" >&2
  exit 1
}
mv "$OUT"/src/*.deb "$OUT"/src/*.changes "$OUT"/src/*.buildinfo "$OUT/"
ls "$OUT"/*.deb

echo "== lintian on the $ARCH packages"
lintian --fail-on error,warning --display-info "$OUT"/*.changes
