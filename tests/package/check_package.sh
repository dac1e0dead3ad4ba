#!/usr/bin/env bash
# Checks a built Debian package: its files are exactly the programs of the tree, the files they
# read beside themselves, the kestrelwick link, the manual pages and the documentation; its
# manual pages read without a warning; its dependencies were computed from the libraries the
# programs link.
#   tests/package/check_package.sh PACKAGE.deb
set -euo pipefail
deb=$1
tree=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
fail() {
  echo "check_package: $*" >&2
  failed=1
}

# What the package must hold: each program folder's executable (its folder's name in lower
# case), each file a program reads beside itself, and the rest by name (the helper libraries that
# link SDL2, libvterm and cairo among them).
expected=$(
  {
    for cmake in "$tree"/*/*/CMakeLists.txt; do
      grep -q '^kw_program(' "$cmake" && basename "$(dirname "$cmake")" | tr 'A-Z' 'a-z' | sed 's|^|usr/lib/kestrelwick/|'
      sed -n 's|^kw_program_file(\(.*\))|usr/lib/kestrelwick/\1|p' "$cmake"
    done
    printf '%s\n' usr/lib/kestrelwick/kestrelwick usr/lib/kestrelwick/libkestrelwick-sdl.so \
      usr/lib/kestrelwick/libkestrelwick-vterm.so usr/lib/kestrelwick/libkestrelwick-pages.so usr/lib/kestrelwick/libkestrelwick-png.so usr/bin/kestrelwick usr/share/man/man1/kestrelwick.1.gz \
      usr/share/man/man7/kestrelwick-programs.7.gz usr/share/doc/kestrelwick/copyright \
      usr/share/doc/kestrelwick/examples/kestrelwick-pc.conf
  } | sort
)
listing=$(dpkg-deb -c "$deb")
# Every entry but the directories, as a path without the leading ./
actual=$(echo "$listing" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
if [ "$expected" != "$actual" ]; then
  fail "the package's files differ from the expected ones (< expected, > in the package):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

link=$(echo "$listing" | awk '$6 == "./usr/bin/kestrelwick" { print $1, $8 }')
[ "$link" = "lrwxrwxrwx ../lib/kestrelwick/kestrelwick" ] || fail "/usr/bin/kestrelwick is not the link into /usr/lib/kestrelwick: $link"

# Computed by dpkg-shlibdeps: the libraries' packages with their minimum versions, where a list
# made by hand would name none (SDL2's, libvterm's and cairo's through the helper libraries that link them);
# the two fonts are listed by hand, as no library names them. The C++ runtime is linked into
# every program and helper library, so the package needs none.
depends=$(dpkg-deb -f "$deb" Depends)
for wanted in 'libc6 (>= ' 'libsdl2-2.0-0' 'libvterm0' 'libsqlite3-0' 'libpq5' 'libcairo2' 'libpng16-16' \
  'zlib1g' 'console-setup-linux' 'fonts-dejavu-core'; do
  case ", $depends," in
    *", $wanted"*) ;;
    *) fail "Depends lacks $wanted: $depends" ;;
  esac
done

for page in usr/share/man/man1/kestrelwick.1.gz usr/share/man/man7/kestrelwick-programs.7.gz; do
  warnings=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./$page" | gzip -dc | groff -man -ww -z 2>&1) ||
    fail "$page does not read"
  [ -z "$warnings" ] || fail "$page: $warnings"
done

[ "$failed" -eq 0 ] && echo "check_package: $deb is sound"
exit "$failed"
