#!/usr/bin/env sh
# The Debian packages that each part of the work needs, in one list for the
# Makefile and CI. Given the parts (build, test, bench, style, fuzz,
# windows, web, browsers, package, readme, arm64), it finds what is missing; run as
# root it installs that with apt-get, otherwise it prints the commands that
# would and fails. A package named with an architecture (libvterm-dev:arm64)
# is another architecture's, from Debian's multiarch: that architecture is
# added to dpkg first. Where there is no dpkg (not Debian or Ubuntu), it
# checks nothing.
set -eu

packages() {
  case "$1" in
    build) echo cmake ninja-build g++ pkg-config libncurses-dev ;;
    # ncurses-term: the descriptions of the terminals the tests play (st);
    # mosh: the program is read back through mosh-client and mosh-server.
    test)  echo libgtest-dev libgmock-dev libvterm-dev tmux screen mosh ncurses-term ;;
    bench) echo libbenchmark-dev python3 ;;
    # The formatter whose rules .clang-format gives; CI checks every file.
    style) echo clang-format ;;
    # The Windows build: the mingw-w64 cross compiler; its tests run it
    # under wine (64-bit), in a window on Xvfb driven with xdotool; its kit
    # is packed with zip and unpacked for its test with unzip.
    windows) echo g++-mingw-w64-x86-64 wine wine64 xvfb xdotool zip unzip ;;
    # The web build: emscripten, and npm for playwright-core, which drives
    # the system's chromium in the page's tests and its budget.
    # Debian's npm only where the node installed comes without one;
    # googletest: GoogleTest's sources, for the library's tests built for
    # the web and run in the browser. The page brings its own font, DejaVu
    # Sans Mono (fonts-dejavu-core) cut down to the glyphs the program
    # shows by fontTools' pyftsubset (fonttools) into WOFF2, which needs
    # python3-brotli.
    web)
      echo emscripten nodejs chromium googletest fonts-dejavu-core fonttools python3-brotli
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    # make browser-check, by hand and not in CI (big packages): the page in
    # Firefox ESR (over WebDriver BiDi) and in WebKitGTK's MiniBrowser
    # (WebKitWebDriver) on Xvfb, and typed into by xdotool under other XKB
    # layouts (setxkbmap), NumLock on for the keypad (numlockx).
    browsers) echo firefox-esr webkit2gtk-driver xvfb xdotool x11-xkb-utils numlockx ;;
    # The Debian packages (make package: dpkg-buildpackage with debhelper's
    # CMake build, then lintian on each package) and their test in a clean
    # root made by debootstrap, driven through a pty by python3.
    package) echo dpkg-dev debhelper lintian binutils debootstrap python3 ;;
    # The README's first commands followed in a bare root made by
    # debootstrap, cloned from this repository with git.
    readme) echo debootstrap git ;;
    # The arm64 build (make arm64, make package ARCH=arm64): Debian's cross
    # compiler; qemu's static user-mode emulator registered with the kernel
    # through binfmt-support, so that an arm64 program the tests start (pay
    # under tmux, screen or mosh) runs as a native one would; and arm64's
    # own libraries to link with and run on: the C++ runtime (the cross
    # compiler's own is only to link with), terminfo, GoogleTest and
    # libvterm, and pkgconf:arm64 for its aarch64-linux-gnu-pkg-config.
    arm64)
      echo crossbuild-essential-arm64 qemu-user-static binfmt-support
      echo libstdc++6:arm64 pkgconf:arm64 libncurses-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libvterm-dev:arm64
      ;;
    # The sanitizer and fuzzer runtimes of the clang that is installed.
    fuzz)
      echo clang
      if command -v clang >/dev/null 2>&1; then
        echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
      fi
      ;;
    *) echo "packages.sh: no such part: $1" >&2; exit 2 ;;
  esac
}

command -v dpkg >/dev/null 2>&1 || exit 0
# Whether package P is installed: a name with an architecture
# (libvterm-dev:arm64) as given; a plain name for the machine's own
# architecture or for all. (Once another architecture is added, dpkg -s
# calls a plain name that is installed for both ambiguous, and fails.)
NATIVE=$(dpkg --print-architecture)
installed() {
  case "$1" in
    *:*) dpkg -s "$1" >/dev/null 2>&1 ;;
    *)
      dpkg-query -W -f '${Architecture} ${db:Status-Abbrev}\n' "$1" 2>/dev/null |
        grep -q -e "^$NATIVE ii" -e "^all ii"
      ;;
  esac
}
missing=""
for part in "$@"; do
  for p in $(packages "$part"); do
    installed "$p" || missing="$missing $p"
  done
done
[ -z "$missing" ] && exit 0
# The other architectures the missing packages are of.
foreign=""
for p in $missing; do
  case "$p" in
    *:*)
      arch=${p##*:}
      case " $foreign $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
        *" $arch "*) ;;
        *) foreign="$foreign $arch" ;;
      esac
      ;;
  esac
done
# apt-get ARGS, waited for while another process (an unattended upgrade, a
# second make) holds the package lists or dpkg: up to ten minutes, saying
# so once, instead of failing at once.
apt_waiting() {
  log=$(mktemp)
  tries=0
  while :; do
    { apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1; echo "$?" >"$log.status"; } | tee "$log"
    [ "$(cat "$log.status")" -eq 0 ] && { rm -f "$log" "$log.status"; return 0; }
    if ! grep -q -e "Could not get lock" -e "Unable to lock" "$log" || [ "$tries" -ge 120 ]; then
      rm -f "$log" "$log.status"
      return 1
    fi
    [ "$tries" -eq 0 ] && echo "waiting for another process to let go of the package lock..."
    tries=$((tries + 1))
    sleep 5
  done
}

if [ "$(id -u)" -eq 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  for arch in $foreign; do
    dpkg --add-architecture "$arch"
  done
  # shellcheck disable=SC2086
  apt_waiting update -q && apt_waiting install -y -q $missing || exit 1
  # clang's runtime is named after its version, known once clang is in:
  # looked for once more.
  if [ -z "${PAY_PACKAGES_AGAIN:-}" ]; then
    case " $* " in *" fuzz "*) PAY_PACKAGES_AGAIN=1 exec "$0" "$@" ;; esac
  fi
else
  echo "missing packages:$missing"
  for arch in $foreign; do
    echo "add their architecture with:  sudo dpkg --add-architecture $arch && sudo apt-get update"
  done
  echo "install them with:  sudo apt-get install -y$missing"
  exit 1
fi
