#!/bin/sh
# Installs what the tests need when it is missing: dosfstools, mtools and tmux (Debian).
missing=""
command -v mkfs.fat >/dev/null 2>&1 || [ -x /sbin/mkfs.fat ] || [ -x /usr/sbin/mkfs.fat ] || missing="$missing dosfstools"
command -v mcopy >/dev/null 2>&1 || missing="$missing mtools"
command -v tmux >/dev/null 2>&1 || missing="$missing tmux"
[ -z "$missing" ] && exit 0
echo "Installing what the tests need:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null || {
  echo "Could not install:$missing" >&2
  exit 1
}
