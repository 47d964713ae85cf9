#!/usr/bin/env bash
# Installs the packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libbenchmark-dev tmux
  nlohmann-json3-dev libcli11-dev graphviz clang libclang-rt-14-dev libcpp-httplib-dev
  libsqlite3-dev chromium chromium-driver python3-selenium wrk vim)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Please install these packages first:  apt-get install ${missing[*]}" >&2
  exit 1
fi
