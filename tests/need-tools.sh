#!/bin/sh
# Installs what the build and the tests need when it is missing (Debian, through apt-get), and
# says what it installs: the build tools (cmake, g++, GoogleTest, Google Benchmark, ncurses) and
# the test tools (dosfstools, mtools, tmux).
missing=""
need() {  # need PACKAGE: a package to install
  case " $missing " in *" $1 "*) ;; *) missing="$missing $1" ;; esac
}
have_header() {  # have_header PATH: a header the compiler finds in /usr/include or /usr/local/include
  [ -f "/usr/include/$1" ] || [ -f "/usr/local/include/$1" ]
}
command -v cmake >/dev/null 2>&1 || need cmake
command -v g++ >/dev/null 2>&1 || need g++
have_header gtest/gtest.h || need libgtest-dev
have_header benchmark/benchmark.h || need libbenchmark-dev
have_header ncursesw/ncurses.h || have_header ncurses.h || need libncurses-dev
command -v mkfs.fat >/dev/null 2>&1 || [ -x /sbin/mkfs.fat ] || [ -x /usr/sbin/mkfs.fat ] || need dosfstools
command -v mcopy >/dev/null 2>&1 || need mtools
command -v tmux >/dev/null 2>&1 || need tmux
[ -z "$missing" ] && exit 0
echo "Installing what the build and the tests need:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null || {
  echo "Could not install:$missing" >&2
  exit 1
}
