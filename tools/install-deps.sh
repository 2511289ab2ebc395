#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt that are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/debian-packages.txt")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another package manager (an automatic update, a second terminal) may hold apt's locks: wait
# for it instead of failing with apt's exit code 100.
lock_wait=600
apt_lock=(-o "DPkg::Lock::Timeout=$lock_wait")
echo "install-deps: if another package manager holds the lock, waiting up to $((lock_wait / 60)) minutes for it"
# apt-get update takes the package lists' lock, which the timeout above does not cover in every
# apt version: try again while that lock is taken.
deadline=$((SECONDS + lock_wait))
until out=$("${sudo_cmd[@]}" apt-get "${apt_lock[@]}" update -q 2>&1); do
  if ! grep -q 'Could not get lock' <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
    echo "$out" >&2
    exit 100
  fi
  echo "install-deps: the package lists are locked by another package manager; waiting"
  sleep 5
done
"${sudo_cmd[@]}" apt-get "${apt_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
