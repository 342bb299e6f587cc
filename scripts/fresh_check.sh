#!/usr/bin/env bash
# Runs the README's two commands as a new user would: in a minimal root of
# this machine's own Debian release, made with mmdebstrap from the machine's
# apt sources, on a clone of this repository's HEAD, as root with a clean
# environment and no standard input. Prints the time each command took and
# the tests that skipped there with their reasons; exits non-zero when either
# command fails. Needs root: mmdebstrap (installed when missing), chroot and
# mounts, all of them undone whatever happens.
#
#   KORVEL_FRESH_DIR=DIR       where the root is made, on a disk (default /var/tmp)
#   KORVEL_FRESH_KEEP=1        keeps the root afterwards
#   KORVEL_FRESH_TIMEOUT=SECS  the most either command may take (default 2400)
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"

say() { echo "fresh_check: $*" >&2; }
if [ "$(id -u)" != 0 ]; then
  say "needs root (mmdebstrap, chroot and mounts)"
  exit 1
fi

# The README's first block: exactly its two commands.
mapfile -t commands < <(awk '/^```/ { n++; next } n == 1' README.md)
if [ ${#commands[@]} -ne 2 ]; then
  say "the README's first block holds ${#commands[@]} lines, not the two commands"
  exit 1
fi

# apt's network steps give up in minutes when a mirror does not answer.
apt_net=(-o Acquire::http::Timeout=30 -o Acquire::https::Timeout=30 -o Acquire::Retries=1)
if ! command -v mmdebstrap >/dev/null 2>&1; then
  say "installing mmdebstrap"
  export DEBIAN_FRONTEND=noninteractive
  apt-get "${apt_net[@]}" update -qq >/dev/null
  apt-get "${apt_net[@]}" install -y -qq mmdebstrap >/dev/null
fi

release="$(. /etc/os-release && echo "${PRETTY_NAME:-?}")"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
if [ -z "$suite" ]; then
  say "no VERSION_CODENAME in /etc/os-release: not a Debian release"
  exit 1
fi

# The machine's apt as configured: its sources, the keyrings they name, and
# the local fetching options (a proxy, a mirror's dates) of apt.conf.d; the
# hooks there act on the host's own files and stay behind.
sources=()
if [ -f /etc/apt/sources.list ] && grep -qE '^[[:space:]]*deb(-src)?[[:space:]]' /etc/apt/sources.list; then
  sources+=(/etc/apt/sources.list)
fi
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sources+=("$f")
done
if [ ${#sources[@]} -eq 0 ]; then
  say "no apt sources on this machine"
  exit 1
fi
mapfile -t keyrings < <(sed -n -E -e 's/^[[:space:]]*Signed-By:[[:space:]]*(\/[^[:space:]]+)[[:space:]]*$/\1/p' \
  -e 's/.*\[[^]]*signed-by=(\/[^] ]+).*/\1/p' "${sources[@]}" | sort -u)
aptopts=()
for f in /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] || continue
  dpkg -S "$f" >/dev/null 2>&1 && continue
  # Only files that set nothing but Acquire:: options.
  if ! grep -vE '^[[:space:]]*(//|#|$)' "$f" | grep -qvE '^[[:space:]]*Acquire::'; then
    aptopts+=(--aptopt="$f")
  fi
done
# Proxies in the environment reach the root's clean environment too.
passed_env=()
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  [ -n "${!v:-}" ] && passed_env+=("$v=${!v}")
done

head="$(git rev-parse HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  say "uncommitted changes are not in the clone of $head"
fi

work="$(mktemp -d "${KORVEL_FRESH_DIR:-/var/tmp}/korvel-fresh.XXXXXX")"
root="$work/root"
mounts=()

# Whatever the tests left running in the root (a terminal server, say).
signal_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -s "$1" "${p#/proc/}" 2>/dev/null
  done
  return 0
}
cleanup() {
  local status=$? i
  set +e
  signal_root TERM
  sleep 1
  signal_root KILL
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  if awk '{ print $5 }' /proc/self/mountinfo | grep -q -e "^$root/" -e "^$root\$"; then
    say "something is still mounted under $root: it stays"
  elif [ "${KORVEL_FRESH_KEEP:-0}" = 1 ]; then
    say "the root stays in $root"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

say "making a minimal $release root in $root"
t0="$(date +%s.%N)"
if ! mmdebstrap --mode=root --variant=minbase --include=git,ca-certificates "${aptopts[@]}" \
  "$suite" "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1; then
  tail -20 "$work/mmdebstrap.log" >&2
  say "mmdebstrap failed"
  exit 1
fi
# What a machine has of its own: names, keyrings, and the extra certificate
# authorities (a TLS-inspecting proxy's, say) that the registries' TLS
# depends on here.
cp /etc/resolv.conf "$root/etc/resolv.conf"
[ -e "$root/etc/hosts" ] || cp /etc/hosts "$root/etc/hosts"
for k in "${keyrings[@]}"; do
  if [ -f "$k" ] && [ ! -e "$root$k" ]; then
    mkdir -p "$root$(dirname "$k")"
    cp "$k" "$root$k"
  fi
done
extra="$root/usr/local/share/ca-certificates"
mkdir -p "$extra/host"
[ -d /usr/local/share/ca-certificates ] && cp -r /usr/local/share/ca-certificates/. "$extra/"
for f in /etc/ssl/certs/*.pem; do
  # A certificate put straight into /etc/ssl/certs by hand, not by a package.
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  dpkg -S "$f" >/dev/null 2>&1 && continue
  same=0
  for c in /usr/local/share/ca-certificates/*.crt; do
    [ -f "$c" ] && cmp -s "$f" "$c" && same=1
  done
  [ "$same" = 1 ] || cp "$f" "$extra/host/$(basename "$f" .pem).crt"
done
chroot "$root" update-ca-certificates --fresh >/dev/null 2>&1
# npm's own settings for reaching its registry (its CA file, a proxy).
for rc in /etc/npmrc /usr/etc/npmrc; do
  [ -f "$rc" ] && grep -E '^[[:space:]]*(cafile|ca|proxy|https-proxy|noproxy|registry|strict-ssl)[[:space:]]*=' "$rc" \
    >>"$root/etc/npmrc" || true
done
git clone -q --no-hardlinks "$src" "$root/root/korvel"
git -C "$root/root/korvel" checkout -q --detach "$head"
say "root made in $(seconds "$t0" "$(date +%s.%N)") s; clone of $head"

# The root is a mount point of its own, as / is on a machine: a test that
# makes its mounts private in a namespace of its own needs one.
mount --bind "$root" "$root"
mounts+=("$root")
mount --make-rslave "$root"
for d in /proc /sys /dev /dev/pts; do
  mkdir -p "$root$d"
  mount --bind "$d" "$root$d"
  mounts+=("$root$d")
  mount --make-rslave "$root$d"
done
mkdir -p "$root/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
mounts+=("$root/dev/shm")

# Each command as root in the root's clean environment, without standard
# input or a controlling terminal.
clean_env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "${passed_env[@]}")
status=0
times=()
for i in 0 1; do
  cmd="${commands[i]}"
  say "running: $cmd"
  t0="$(date +%s.%N)"
  # In the background, so that a signal to this script is handled at once,
  # not when the command ends.
  (
    setsid -w timeout -k 60 "${KORVEL_FRESH_TIMEOUT:-2400}" \
      chroot "$root" /usr/bin/env -i "${clean_env[@]}" /bin/bash -c "cd /root/korvel && $cmd" \
      </dev/null 2>&1 | tee "$work/command$i.log"
  ) &
  rc=0
  wait $! || rc=$?
  verdict="passed"
  if [ "$rc" -ne 0 ]; then
    verdict="FAILED (status $rc)"
    status=1
  fi
  times+=("$(printf '%8s s  %s  %s' "$(seconds "$t0" "$(date +%s.%N)")" "$verdict" "$cmd")")
done

echo
echo "Tests skipped in the fresh root:"
if [ -f "$root/root/korvel/build/skipped.txt" ]; then
  sed 's/^/  /' "$root/root/korvel/build/skipped.txt"
else
  echo "  (no list: the test command did not get that far)"
fi
echo "The README's commands in a fresh $release root (clone of $head):"
printf '  %s\n' "${times[@]}"
exit "$status"
