#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a Debian 12 machine:
# the Debian packages (apt-get, through sudo when not root) and the page's npm packages.
# Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ libtsan2 pkg-config clang libclang-rt-14-dev brotli
  # native libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libjavascriptcoregtk-4.1-dev glib-networking
  nlohmann-json3-dev libfmt-dev libicu-dev libgdk-pixbuf-2.0-dev webp-pixbuf-loader libhpdf-dev
  libbrotli-dev zlib1g-dev fonts-dejavu-core libharfbuzz-dev libsimdjson-dev libpng-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libxtst-dev libxdamage-dev dbus dbus-x11 poppler-utils qpdf
  desktop-file-utils imagemagick locales webkit2gtk-driver python3-pil clang-format clang-tidy
  # the page
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # A Node.js that did not come from Debian (for example a newer one on PATH) serves as well.
    if [[ $p == nodejs || $p == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then
      continue
    fi
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run some cases under a German and a Turkish locale.
if command -v locale >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  for l in de_DE.UTF-8 tr_TR.UTF-8 en_US.UTF-8; do
    "${sudo[@]}" sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen 2>/dev/null || true
  done
  "${sudo[@]}" locale-gen >/dev/null 2>&1 || true
fi

# The page's npm packages, from the committed lock file; only when the lock file changed.
if [[ -f page/package-lock.json ]]; then
  stamp=page/node_modules/.vellamorth-lock
  if [[ ! -f $stamp ]] || ! cmp -s page/package-lock.json "$stamp"; then
    (cd page && npm ci --no-audit --no-fund --loglevel=error)
    cp page/package-lock.json "$stamp"
  fi
fi
