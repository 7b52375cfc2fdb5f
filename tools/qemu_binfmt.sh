#!/usr/bin/env sh
# Has the kernel run arm64 programs through qemu's static user-mode
# emulator, as binfmt-support does at boot on a machine that runs systemd:
# mounts binfmt_misc where it is not mounted (a container, a chroot) and
# enables qemu-user-static's qemu-aarch64 entry. The arm64 tests need it for
# the programs they start themselves (pay on a pseudo-terminal, under tmux,
# screen and mosh), which CMake's emulator setting does not reach. Not
# root, it says what is missing and fails.
set -eu
ENTRY=/proc/sys/fs/binfmt_misc/qemu-aarch64
if [ -f "$ENTRY" ] && grep -qx enabled "$ENTRY"; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "qemu_binfmt.sh: the kernel does not run arm64 programs through qemu" >&2
  echo "enable it with:  sudo update-binfmts --enable qemu-aarch64" >&2
  exit 1
fi
if [ ! -f /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
update-binfmts --enable qemu-aarch64
grep -qx enabled "$ENTRY"
