#!/usr/bin/env bash
# Follows the README's first commands as a newcomer would, as root on a
# bare Debian (a root made by debootstrap --variant=minbase: no make, no
# git, no compiler): the block of commands under "Run it and test it", from
# installing make and git to `make test`, as it stands in the README. The
# clone's address is pointed at this repository's committed state (git's
# insteadOf); `make run` is left out, as it waits for a person at a
# terminal. Needs root and Debian's mirror; the mounts live in a mount
# namespace of their own and go with it.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build-readme}")
ROOT=$OUT/root
MIRROR=${MIRROR:-http://deb.debian.org/debian}
SUITE=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# The commands: the first sh block after the heading, make run left out.
COMMANDS=$(awk '/^## Run it and test it/ { part = 1 }
                part && /^```sh/ { block = 1; next }
                block && /^```/ { exit }
                block' README.md | grep -v '^make run')
ADDRESS=$(printf '%s\n' "$COMMANDS" | awk '$1 == "git" && $2 == "clone" { print $3; exit }')
[ -n "$ADDRESS" ] || { echo "readme_test.sh: the README's first commands clone nothing" >&2; exit 1; }

mkdir -p "$OUT"
if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  rm -rf "$ROOT"
  debootstrap --variant=minbase "$SUITE" "$ROOT" "$MIRROR" >"$OUT/debootstrap.log"
fi
for tool in make git g++ cmake; do
  if [ -e "$ROOT/usr/bin/$tool" ]; then
    echo "readme_test.sh: the root is not bare: it has $tool (remove $ROOT to start again)" >&2
    exit 1
  fi
done
rm -rf "$ROOT/srv/pay.git" "$ROOT/root/pay"
git clone -q --bare . "$ROOT/srv/pay.git"
printf '[url "/srv/pay.git"]\n\tinsteadOf = %s\n' "$ADDRESS" >"$ROOT/root/.gitconfig"
printf 'set -ex\ncd /root\n%s\n' "$COMMANDS" >"$ROOT/tmp/newcomer.sh"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

echo "== the README's first commands, as root on a bare Debian:"
printf '%s\n' "$COMMANDS"
exec unshare --mount --propagation private bash -euo pipefail -c '
ROOT=$1
mount -t proc proc "$ROOT/proc"
mount --rbind /dev "$ROOT/dev"
mount -t tmpfs tmpfs "$ROOT/dev/shm"
chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive sh /tmp/newcomer.sh
echo "== from nothing to make test: passed"
' bash "$ROOT"
