#!/bin/sh
# sh tools/debian-version.sh CHANGELOG
#
# The version of the binary package that CHANGELOG's top entry gives on this
# system: on Debian NN, that version with ~debNN after it (1.1.0-1~deb12),
# as third-party packages for one release are named. ~ sorts before
# anything, so Debian's own 1.1.0-1 takes over from each, and ~deb11 <
# ~deb12 < ~deb13, so upgrading the release upgrades the package. Elsewhere
# (testing, unstable, a system not Debian's) the entry's version as it is.
set -eu
version=$(dpkg-parsechangelog -l "$1" -S Version)
release=$(. /etc/os-release && [ "${ID:-}" = debian ] && echo "${VERSION_ID:-}") || release=
echo "$version${release:+~deb$release}"
