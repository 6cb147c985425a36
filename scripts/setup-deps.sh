#!/bin/sh
# Installs what the build needs on a Debian machine, and nothing when it is all there.
set -eu
PKGS="g++ cmake make libgtest-dev zlib1g-dev liblzma-dev liblzf-dev libreadline-dev"
# How long a set-up waits for another one, or for any other use of the
# package manager, before it gives up (seconds).
LOCK_WAIT=900

missing_packages() {
  missing=""
  for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
      missing="$missing $p"
    fi
  done
  echo "$missing"
}

[ -z "$(missing_packages)" ] && exit 0

# Two set-ups at once (make run beside make test, or two checkouts) take
# turns; the later one then finds what the first installed.
LOCK="${TMPDIR:-/tmp}/chess-engines-setup.lock"
if command -v flock >/dev/null 2>&1; then
  [ -e "$LOCK" ] || { : >"$LOCK" && chmod 0666 "$LOCK"; } 2>/dev/null || true
  if exec 9<"$LOCK"; then
    if ! flock -n 9; then
      echo "waiting for another set-up to finish (at most $LOCK_WAIT s)..." >&2
      flock -w "$LOCK_WAIT" 9 || { echo "gave up after $LOCK_WAIT s: another set-up still runs" >&2; exit 1; }
    fi
  fi
fi

missing=$(missing_packages)
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Any other use of the package manager (an upgrade, a user's apt) holds its
# locks: wait for them rather than fail. The install waits by itself; the
# update of the package lists does not, so it is tried again while the lock
# is held.
APT_WAIT="-o DPkg::Lock::Timeout=$LOCK_WAIT"
update_lists() {
  out=$(mktemp)
  waited=0
  # shellcheck disable=SC2086
  until $SUDO apt-get $APT_WAIT update >"$out" 2>&1; do
    if ! grep -q "Could not get lock" "$out" || [ "$waited" -ge "$LOCK_WAIT" ]; then
      cat "$out"
      rm -f "$out"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "waiting for the package lists, which another program is updating..." >&2
    sleep 2
    waited=$((waited + 2))
  done
  cat "$out"
  rm -f "$out"
}
update_lists
# shellcheck disable=SC2086
$SUDO apt-get $APT_WAIT install -y --no-install-recommends $missing
