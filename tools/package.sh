#!/usr/bin/env bash
# Builds the Debian packages into OUT (build-package by default): pay, the
# program with its manual page, from a static build of the library; and
# libttt5-dev, the library's headers, static and shared libraries, CMake
# package and pkg-config files, from a static and a shared build installed
# into one staging root (the shared build last, whose pkg-config files serve
# both: a static link adds --static).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build-package}")
JOBS=${JOBS:-$(nproc)}
VERSION=$(sed -n 's/^project(pay VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
REVISION=1
ARCH=$(dpkg --print-architecture)
MAINTAINER="pay developers <pay@localhost>"
rm -rf "$OUT"
mkdir -p "$OUT"

configure_build() {   # folder, CMake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DPAY_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
configure_build "$OUT/static"
configure_build "$OUT/shared" -DBUILD_SHARED_LIBS=ON -DPAY_PROGRAM=OFF

# The packages that hold the shared objects the given ELF files load, each
# at least at the version installed here: what dpkg-shlibdeps would say,
# without a debian/ folder.
depends() {
  local soname path package version
  for soname in $(objdump -p "$@" | awk '/NEEDED/ { print $2 }' | sort -u); do
    case "$soname" in libttt5*) continue ;; esac
    path=$(ldconfig -p | awk -v s="$soname" '$1 == s { print $NF; exit }')
    package=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || true)
    package=${package%%:*}
    [ -n "$package" ] || { echo "package.sh: no package holds $soname" >&2; exit 1; }
    version=$(dpkg-query -W -f '${Version}' "$package")
    echo "$package (>= ${version%%-*})"
  done | sort -u | paste -sd, | sed 's/,/, /g'
}

# stage, package name, section, Depends, description (first line, then the rest)
build_deb() {
  local root=$1 name=$2 section=$3 deps=$4 summary=$5 long=$6
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$name"
  printf 'pay %s\n\nA paycheck calculator and the text-window library it is built on.\n' "$VERSION" \
    >"$root/usr/share/doc/$name/README"
  cat >"$root/DEBIAN/control" <<CONTROL
Package: $name
Version: $VERSION-$REVISION
Architecture: $ARCH
Maintainer: $MAINTAINER
Section: $section
Priority: optional
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $deps
Description: $summary
$(printf '%s\n' "$long" | fold -s -w 72 | sed 's/ *$//; s/^/ /')
CONTROL
  dpkg-deb --root-owner-group -Zxz --build "$root" "$OUT/${name}_$VERSION-${REVISION}_$ARCH.deb" >/dev/null
  echo "$OUT/${name}_$VERSION-${REVISION}_$ARCH.deb"
}

# The program.
PROGRAM=$OUT/stage/pay
DESTDIR=$PROGRAM cmake --install "$OUT/static" --component program >/dev/null
gzip -9n "$PROGRAM/usr/share/man/man1/pay.1"
strip --strip-unneeded "$PROGRAM/usr/bin/pay"
build_deb "$PROGRAM" pay utils "$(depends "$PROGRAM/usr/bin/pay")" \
  "full-screen paycheck calculator for an 80x25 text display" \
  "After a splash and a title screen it asks how often you are paid, your hourly rate and the hours you worked, then shows your overtime, normal wages and total earnings. It runs in any terminal of at least 80x25."

# The library for development.
LIBRARY=$OUT/stage/libttt5-dev
DESTDIR=$LIBRARY cmake --install "$OUT/static" --component development >/dev/null
DESTDIR=$LIBRARY cmake --install "$OUT/shared" --component development >/dev/null
strip --strip-debug "$LIBRARY"/usr/lib/*/libttt5*.a
strip --strip-unneeded "$LIBRARY"/usr/lib/*/libttt5*.so.*.*
# The shared objects are found by the dynamic linker's cache.
mkdir -p "$LIBRARY/DEBIAN"
echo "activate-noawait ldconfig" >"$LIBRARY/DEBIAN/triggers"
# The static terminal front end links terminfo (libncurses-dev), found
# through pkg-config by the CMake package.
build_deb "$LIBRARY" libttt5-dev libdevel \
  "$(depends "$LIBRARY"/usr/lib/*/libttt5*.so.*.*), libncurses-dev, pkgconf | pkg-config" \
  "text-window library for 80x25 PC-style displays (development files)" \
  "Windows, fields, menus and keys on an emulated 80x25 PC text display, with a POSIX terminal front end and a scripted front end for tests. Headers, static and shared libraries, a CMake package (find_package(ttt5)) and pkg-config files (ttt5, ttt5-terminal, ttt5-script)."
