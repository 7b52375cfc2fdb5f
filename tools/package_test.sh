#!/usr/bin/env bash
# Installs the packages that tools/package.sh built (in OUT) into a clean
# Debian root made by debootstrap, with apt-get as a user would, then runs
# the installed pay under a pseudo-terminal to its first question and builds
# the examples against the installed library (CMake package, static and
# shared, and pkg-config, also fully static), and runs it. Needs root and
# Debian's mirror; the mounts live in a mount namespace of their own and go
# with it.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath "${1:-build-package}")
ROOT=$OUT/root
MIRROR=${MIRROR:-http://deb.debian.org/debian}
SUITE=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  rm -rf "$ROOT"
  debootstrap --variant=minbase "$SUITE" "$ROOT" "$MIRROR" >"$OUT/debootstrap.log"
fi
mkdir -p "$ROOT/tmp/work"
rm -f "$ROOT"/tmp/work/*.deb
cp "$OUT"/*.deb "$ROOT/tmp/work/"
rm -rf "$ROOT/tmp/work/examples"
cp -r examples "$ROOT/tmp/work/examples"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

exec unshare --mount --propagation private bash -euo pipefail -c '
ROOT=$1
mount -t proc proc "$ROOT/proc"
mount --rbind /dev "$ROOT/dev"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install of the packages into the clean root"
in_root apt-get update -q >/dev/null
in_root sh -c "cd /tmp/work && apt-get install -y -q ./*.deb" >/dev/null
# Each runtime library came with its own package, and so did the program.
for p in pay libttt5-1 libttt5-terminal1 libttt5-script1 libttt5-dev; do
  in_root dpkg-query -W -f "\${Status}\n" "$p" | grep -qx "install ok installed"
done
in_root man -w pay >/dev/null 2>&1 || test -f "$ROOT/usr/share/man/man1/pay.1.gz"

echo "== the installed pay, under a pseudo-terminal, to its first question"
python3 - "$ROOT" <<"PY"
import fcntl, os, pty, select, struct, sys, termios, time
root = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("chroot", ["chroot", root, "env", "-i", "TERM=xterm", "/usr/bin/pay"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
seen, deadline, last_key = b"", time.time() + 60, 0.0
while b"How often do you get paid?" not in seen:
    if time.time() > deadline:
        sys.exit("the first question did not show; the screen had: %r" % seen[-2000:])
    if time.time() - last_key > 1:   # past the splash and the title
        os.write(fd, b" ")
        last_key = time.time()
    if select.select([fd], [], [], 0.2)[0]:
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
os.write(fd, b"\x03")   # Ctrl-C ends it with 255
while True:
    try:
        if not os.read(fd, 65536):
            break
    except OSError:
        break
status = os.waitpid(pid, 0)[1]
code = os.waitstatus_to_exitcode(status)
print("pay asked its first question; exit code after Ctrl-C:", code)
sys.exit(0 if code == 255 else 1)
PY

echo "== the examples against the installed development package"
in_root apt-get install -y -q --no-install-recommends g++ cmake ninja-build dpkg-dev >/dev/null
for shared in OFF ON; do
  in_root sh -c "rm -rf /tmp/work/build && cmake -S /tmp/work/examples -B /tmp/work/build -G Ninja -Dttt5_SHARED=$shared >/dev/null && cmake --build /tmp/work/build >/dev/null && /tmp/work/build/ask_number_check"
  if [ "$shared" = ON ]; then
    in_root ldd /tmp/work/build/ask_number_check | grep -q "libttt5.so.1 => /"
    # A package of this program would depend on the runtime libraries it
    # loads, at least at their upstream version, by their shlibs files.
    mkdir -p "$ROOT/tmp/work/shlibs/debian"
    printf "Source: shlibs-check\n\nPackage: shlibs-check\nArchitecture: any\n" >"$ROOT/tmp/work/shlibs/debian/control"
    depends=$(in_root sh -c "cd /tmp/work/shlibs && dpkg-shlibdeps -O /tmp/work/build/ask_number_check /tmp/work/build/ask_number")
    echo "$depends"
    for library in libttt5-1 libttt5-terminal1 libttt5-script1; do
      echo "$depends" | grep -q "$library (>= [0-9]" || { echo "no dependency on $library"; exit 1; }
    done
  fi
done
in_root sh -c "cd /tmp/work/examples/ask_number && c++ -std=c++20 main.cpp ask_number.cpp -o /tmp/work/ask_number_pc \$(pkg-config --cflags --libs ttt5-terminal) && test -x /tmp/work/ask_number_pc"
# Fully static through pkg-config --static: nothing loaded at run time.
in_root sh -c "cd /tmp/work/examples/ask_number && c++ -std=c++20 main.cpp ask_number.cpp -static -o /tmp/work/ask_number_static \$(pkg-config --cflags --libs --static ttt5-terminal)"
case "$(in_root readelf -d /tmp/work/ask_number_static)" in
  *NEEDED*) echo "ask_number linked with pkg-config --static and -static loads shared libraries"; exit 1 ;;
esac
echo "== the packages install and work in a clean root"
' bash "$ROOT"
