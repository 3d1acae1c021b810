# Sourced by the tests that run in a clean Debian 12 root (minbase, brought
# up to date), as a user's fresh machine: each unpacks the cached root,
# copies in what it needs, and runs itself again with --inside in a mount
# namespace of its own, whose mounts (proc, sys, the shared package cache)
# go with it, so removing the root afterwards never reaches through them.
# The caller sets root (the root's folder) and may set root_env (more
# NAME=VALUE settings for in_root).
#
#   clean_root_unpack WORK_DIR   checks for root and the tools, takes the
#                                cached root (clean_root_tarball) and
#                                unpacks it into $root
#   clean_root_enter ARGS...     runs "$0" --inside ARGS... in the new mount
#                                namespace, then removes the root (not with
#                                FERROWIND_KEEP_ROOT=1); returns its status
#   clean_root_mount             (inside) mounts proc, sys and the packages
#   in_root COMMAND...           runs COMMAND in the root, in a plain
#                                environment with no terminal

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
step() {
  printf '== [%3ds] %s\n' "$SECONDS" "$*"
}

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive ${root_env[@]+"${root_env[@]}"} "$@"
}

# Sets cache (FERROWIND_ROOT_CACHE, else /var/cache/ferrowind where it can be
# written, else WORK_DIR/cache) and tarball, the clean root, made with
# debootstrap when missing or older than 30 days (root and the network to
# FERROWIND_DEBIAN_MIRROR). The cache also holds the downloaded packages
# (cache/apt-archives), which the roots share. The lock on file descriptor 9
# is held until the caller exits, so one such test runs at a time.
clean_root_tarball() {
  mirror=${mirror:-${FERROWIND_DEBIAN_MIRROR:-http://deb.debian.org/debian}}
  suite=${suite:-bookworm}
  cache=${FERROWIND_ROOT_CACHE:-}
  if [ -z "$cache" ]; then
    cache=/var/cache/ferrowind
    mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=$1/cache
  fi
  mkdir -p "$cache/apt-archives/partial"
  tarball=$cache/$suite-minbase-amd64.tar

  # One run at a time: it makes the cached root, and the roots share the
  # cache of downloaded packages, which apt locks. The others wait.
  exec 9>"$cache/lock"
  flock 9
  if [ -z "$(find "$tarball" -mtime -30 2>/dev/null)" ]; then
    step "making a clean $suite root with debootstrap (minbase) from $mirror into $tarball"
    fresh=$cache/fresh-root
    rm -rf --one-file-system "$fresh"
    if ! debootstrap --variant=minbase $suite "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1; then
      tail -20 "$cache/debootstrap.log" >&2
      fail "debootstrap could not make the root (it needs the network to $mirror; log: $cache/debootstrap.log)"
    fi
    # The sources of an installed Debian 12, updates and security included.
    security=${FERROWIND_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
    printf '%s\n' "deb $mirror $suite main" "deb $mirror $suite-updates main" \
      "deb $security $suite-security main" >"$fresh/etc/apt/sources.list"
    # A throwaway root: dpkg need not sync each file, and no service starts.
    echo force-unsafe-io >"$fresh/etc/dpkg/dpkg.cfg.d/unsafe-io"
    printf '#!/bin/sh\nexit 101\n' >"$fresh/usr/sbin/policy-rc.d"
    chmod 755 "$fresh/usr/sbin/policy-rc.d"
    # Brought up to date, as an installed system is kept.
    cp /etc/resolv.conf "$fresh/etc/resolv.conf"
    unshare --mount --propagation private bash -c \
      'mount -t proc proc "$1/proc" && chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
         DEBIAN_FRONTEND=noninteractive bash -c "apt-get update -q && apt-get upgrade -y -q && apt-get clean"' \
      _ "$fresh" >>"$cache/debootstrap.log" 2>&1 ||
      fail "apt-get upgrade failed in the new root (log: $cache/debootstrap.log)"
    tar -C "$fresh" -cf "$tarball.new" .
    mv "$tarball.new" "$tarball"
    rm -rf --one-file-system "$fresh"
  fi

}

clean_root_unpack() {
  [ "$(id -u)" -eq 0 ] || fail "the clean-root test needs root (debootstrap, chroot, mount)"
  local tool
  for tool in debootstrap unshare chroot flock; do
    command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps.sh installs debootstrap)"
  done
  clean_root_tarball "$1"
  step "unpacking the clean root from $tarball"
  rm -rf --one-file-system "$root"
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

clean_root_enter() {
  local rc=0
  FERROWIND_APT_ARCHIVES=$cache/apt-archives unshare --mount --propagation private \
    bash "$0" --inside "$@" || rc=$?
  if [ "${FERROWIND_KEEP_ROOT:-}" != 1 ]; then
    rm -rf --one-file-system "$root"
  fi
  return $rc
}

clean_root_mount() {
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --bind "$FERROWIND_APT_ARCHIVES" "$root/var/cache/apt/archives"
}
