#!/usr/bin/env bash
# OpenSSL 3 for Windows (x86_64, MinGW-w64), built from Debian's own source package: the version
# the archives this system's apt is set up with offer now (the installed libssl-dev may be older
# than any source still published). Built once per machine into the cache folder beside Qt and
# reused; rebuilt only when it is missing or when the settings below change. Prints the installed
# prefix on its last line.
#
#   scripts/windows-openssl.sh       build (or reuse) and print the prefix
#
# Environment: MIRAVEN_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/miraven), JOBS (default: cores).
set -euo pipefail
exec 3>&1 1>&2

here=$(cd "$(dirname "$0")" && pwd)
cache=${MIRAVEN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/miraven}
jobs=${JOBS:-$(nproc)}

bash "$here/install-packages.sh" libssl-dev gcc-mingw-w64-x86-64-posix dpkg-dev perl make

prefix="$cache/openssl-3-mingw64"

# Shared libraries (libcrypto-3-x64.dll, libssl-3-x64.dll); no engines, modules or tests the
# program does not use; the Windows certificate store is read by the program itself.
options=(mingw64 shared no-tests no-engine no-module
         --cross-compile-prefix=x86_64-w64-mingw32- --libdir=lib)
stamp_text="openssl 3; $(x86_64-w64-mingw32-gcc-posix -dumpfullversion); ${options[*]}"

if [ -f "$prefix/.miraven-stamp" ] && [ "$(cat "$prefix/.miraven-stamp")" = "$stamp_text" ]; then
    echo "$prefix" >&3
    exit 0
fi

work="$cache/work-openssl"
rm -rf "$work" "$prefix"
mkdir -p "$work"

. "$here/debian-source.sh"
debian_source_state="$work/apt"
fetched=
for version in $(debian_source_versions openssl); do
    rm -rf "$work/src" && mkdir -p "$work/src"
    if debian_source_fetch "$work/src" "openssl=$version"; then fetched=$version; break; fi
    echo "windows-openssl: openssl $version could not be fetched; trying an older one" >&2
done
[ -n "$fetched" ] || { echo "windows-openssl: no source of openssl could be fetched" >&2; exit 1; }
debian_source_unpack "$work/src"
src=$(find "$work/src" -maxdepth 1 -type d -name 'openssl*.src' | head -n1)
[ -n "$src" ] || { echo "windows-openssl: the source of openssl $fetched did not unpack" >&2; exit 1; }

# The posix-thread compiler, the same as Qt's, so one runtime serves both.
(cd "$src" && CC=gcc-posix CXX=g++-posix ./Configure "${options[@]}" --prefix="$prefix" \
    --openssldir="$prefix/ssl")
make -C "$src" -j "$jobs" build_libs >/dev/null
make -C "$src" install_dev install_runtime_libs >/dev/null
basename "$src" .src > "$prefix/.miraven-source"

printf '%s' "$stamp_text" > "$prefix/.miraven-stamp"
rm -rf "$work"
echo "$prefix" >&3
