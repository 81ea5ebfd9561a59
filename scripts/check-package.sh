#!/usr/bin/env bash
# Builds the Debian package and checks what it ships, as a site's machine would get it: unpacked into a
# scratch root (dpkg-deb -x), the layout, the links, the icons and the control fields; the menu entry
# and the AppStream description through their validators; the package through lintian (failing on
# errors and warnings; the overrides it ships give their reasons); and the site's edited pbk.ini kept
# when the package is installed again over it, by dpkg into the scratch root.
# Usage: scripts/check-package.sh [--deps]   (--deps: only install what the check needs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" desktop-file-utils appstream lintian dpkg-dev file
[ "${1:-}" = "--deps" ] && exit 0
deb=$("$root/scripts/package.sh" | tail -n 1)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "check-package: $*" >&2
    failures=$((failures + 1))
}

unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"

# The layout.
expect_file() {
    [ -f "$unpacked/$1" ] && [ ! -L "$unpacked/$1" ] || fail "missing file /$1"
}
expect_link() {
    [ "$(readlink "$unpacked/$1" 2>/dev/null)" = "$2" ] || fail "/$1 does not lead to $2"
}
expect_file opt/pelbrook/pelbrook
[ -x "$unpacked/opt/pelbrook/pelbrook" ] || fail "/opt/pelbrook/pelbrook is not executable"
file -b "$unpacked/opt/pelbrook/pelbrook" | grep -q "ELF.*stripped" || fail "/opt/pelbrook/pelbrook is no stripped ELF program"
expect_link usr/bin/pelbrook /opt/pelbrook/pelbrook
expect_link opt/pelbrook/pbk.ini /etc/pelbrook/pbk.ini
expect_file etc/pelbrook/pbk.ini
desktop=usr/share/applications/org.pelbrook.Pelbrook.desktop
metainfo=usr/share/metainfo/org.pelbrook.Pelbrook.metainfo.xml
for f in "$desktop" "$metainfo" usr/share/icons/hicolor/scalable/apps/pelbrook.svg \
         usr/share/man/man1/pelbrook.1.gz usr/share/doc/pelbrook/copyright usr/share/doc/pelbrook/changelog.gz \
         usr/share/lintian/overrides/pelbrook; do
    expect_file "$f"
done
cmp -s "$unpacked/usr/share/icons/hicolor/scalable/apps/pelbrook.svg" "$root/windows/pictures/sun.svg" ||
    fail "the scalable icon is not the program's sun"
for size in 16 24 32 48 64 128 256; do
    icon="usr/share/icons/hicolor/${size}x${size}/apps/pelbrook.png"
    expect_file "$icon"
    file -b "$unpacked/$icon" | grep -q "^PNG image data, $size x $size," || fail "/$icon is not a $size pixel PNG"
done
unexpected=$(cd "$unpacked" && find . \( -type f -o -type l \) | sed 's|^\./||' |
    grep -v -E '^(opt/pelbrook/(pelbrook|pbk\.ini)|usr/bin/pelbrook|etc/pelbrook/pbk\.ini|usr/share/(applications|metainfo|icons/hicolor|man/man1|doc/pelbrook|lintian/overrides)/)' || true)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

# The menu entry starts what the package installs, with the icon it installs.
grep -qx "Exec=pelbrook" "$unpacked/$desktop" || fail "the menu entry does not start pelbrook"
grep -qx "Icon=pelbrook" "$unpacked/$desktop" || fail "the menu entry does not show the pelbrook icon"
grep -q "<launchable type=\"desktop-id\">org.pelbrook.Pelbrook.desktop</launchable>" "$unpacked/$metainfo" ||
    fail "the AppStream description does not launch the menu entry"

# The control fields: libraries found in the binary, and what the program runs or shows.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6printsupport6 libc6 xdg-utils fonts-liberation2; do
    grep -q -E "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
[ "$(dpkg-deb -I "$deb" conffiles 2>/dev/null)" = "/etc/pelbrook/pbk.ini" ] ||
    fail "/etc/pelbrook/pbk.ini is not the package's one conffile"

# The unpacked program answers without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/opt/pelbrook/pelbrook" --version) ||
    fail "the unpacked program does not answer --version"
[ "$version" = "pelbrook $(dpkg-deb -f "$deb" Version)" ] || fail "--version says \"$version\""

# Started through the installed link, the program reads the pbk.ini beside the program the link leads to.
# A private mount namespace lends the scratch root's /opt to /opt, where the absolute link points.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    settings=$(unshare -m sh -c 'mount --bind "$1/opt" /opt && env -u DISPLAY "$1/usr/bin/pelbrook" --help' \
        sh "$unpacked" | grep "^Settings are read" || true)
    [ "$settings" = "Settings are read once at start-up from /opt/pelbrook/pbk.ini" ] ||
        fail "started through /usr/bin/pelbrook the program reads \"$settings\""
else
    echo "check-package: not root, so /usr/bin/pelbrook is not started"
fi

echo "check-package: desktop-file-validate"
desktop-file-validate "$unpacked/$desktop" || fail "desktop-file-validate found errors"
echo "check-package: appstreamcli validate --no-net"
appstreamcli validate --no-net "$unpacked/$metainfo" || fail "appstreamcli found problems"
echo "check-package: lintian"
lintian --info --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

# The site edits its pbk.ini; installing the package again (an upgrade) keeps the edit.
target="$scratch/target"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
touch "$target/var/lib/dpkg/status" "$target/var/lib/dpkg/available"
# The scratch root has none of the libraries the package depends on: dpkg is told to go on without them.
dpkg_root() {
    dpkg --root="$target" --log=/dev/null --force-depends --force-not-root --force-script-chrootless \
        --no-triggers "$@" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; return 1; }
}
dpkg_root -i "$deb" || fail "dpkg cannot install the package"
cmp -s "$target/etc/pelbrook/pbk.ini" "$root/packaging/pbk.ini" || fail "the installed pbk.ini is not the example"
echo "SUPPORT=x9999" >> "$target/etc/pelbrook/pbk.ini"
dpkg_root --force-confold -i "$deb" || fail "dpkg cannot install the package again"
grep -qx "SUPPORT=x9999" "$target/etc/pelbrook/pbk.ini" || fail "installing again replaced the site's pbk.ini"

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures problems in $deb" >&2
    exit 1
fi
echo "check-package: $deb is fine"
