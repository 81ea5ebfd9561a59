#!/usr/bin/env bash
# Builds the Debian package and checks what it ships, as a site's machine would get it: unpacked into a
# scratch root (dpkg-deb -x), the layout, the links, the icons and the control fields; the menu entry
# and the AppStream description through their validators; the package through lintian (failing on
# errors and warnings; the overrides it ships give their reasons); and the site's edited pbk.ini kept
# when the package is installed again over it, by dpkg into the scratch root.
# Usage: scripts/check-package.sh [--deps]   (--deps: only install what the check needs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" desktop-file-utils appstream lintian dpkg-dev file xvfb xdotool
[ "${1:-}" = "--deps" ] && exit 0
deb=$("$root/scripts/package.sh" | tail -n 1)

# The scratch folder, what runs in the background, and Xvfb.
. "$root/scripts/background.sh"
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

# The manual page is dated, points on to the commands it works with and documents every settings key.
manual=$(zcat "$unpacked/usr/share/man/man1/pelbrook.1.gz")
grep -qE '^\.TH PELBROOK 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}"' <<<"$manual" || fail "the manual page has no date"
grep -qx '.SH SEE ALSO' <<<"$manual" || fail "the manual page has no SEE ALSO"
for key in TODAYFI HELPFIL HELPVIE HELPDES NOTICED FAQDIR= FEEDBAC SUPPORT NEWSPER NOTICEP SCANPER ABOUTFI \
           NOTICEC FAQCHEC FIRSTFO; do
    grep -q "^$key	" <<<"$manual" || fail "the manual page does not document the key $key"
done

# The menu entry starts what the package installs, with the icon it installs.
grep -qx "Exec=pelbrook" "$unpacked/$desktop" || fail "the menu entry does not start pelbrook"
grep -qx "Icon=pelbrook" "$unpacked/$desktop" || fail "the menu entry does not show the pelbrook icon"
# One main category, so that the entry shows in one menu, and an additional one that belongs under it.
grep -qx "Categories=Network;News;" "$unpacked/$desktop" || fail "the menu entry is not under Network alone"
grep -q "<launchable type=\"desktop-id\">org.pelbrook.Pelbrook.desktop</launchable>" "$unpacked/$metainfo" ||
    fail "the AppStream description does not launch the menu entry"

# The control fields: libraries found in the binary, and what the program runs or shows.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6printsupport6 libc6 xdg-utils fonts-liberation2 libqt6svg6; do
    grep -q -E "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in cups-client firefox-esr; do
    grep -q -E "(^|, |\| )$package( |,|$)" <<<"$recommends" || fail "Recommends lacks $package: $recommends"
done
# The package holds /opt/pelbrook and what is in it, never /opt itself, which belongs to the system: dpkg
# would otherwise try to remove /opt with the package.
! dpkg-deb -c "$deb" | awk '{print $NF}' | grep -qx "./opt/" || fail "the package holds /opt itself"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
[ "$(dpkg-deb -I "$deb" conffiles 2>/dev/null)" = "/etc/pelbrook/pbk.ini" ] ||
    fail "/etc/pelbrook/pbk.ini is not the package's one conffile"

# The unpacked program answers without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/opt/pelbrook/pelbrook" --version) ||
    fail "the unpacked program does not answer --version"
[ "$version" = "pelbrook $(dpkg-deb -f "$deb" Version)" ] || fail "--version says \"$version\""

# Started through the installed link, the program reads the pbk.ini beside the program the link leads to,
# and names the file that one leads to, which the site edits.
# A private mount namespace lends the scratch root's /opt to /opt, where the absolute link points.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    settings=$(unshare -m sh -c 'mount --bind "$1/opt" /opt && env -u DISPLAY "$1/usr/bin/pelbrook" --help' \
        sh "$unpacked" | grep "^Settings are read" || true)
    [ "$settings" = "Settings are read once at start-up from /etc/pelbrook/pbk.ini" ] ||
        fail "started through /usr/bin/pelbrook, --help names \"$settings\""
else
    echo "check-package: not root, so /usr/bin/pelbrook is not started"
fi

# Every Qt plugin the installed program loads as it starts (the platform, the SVG icon engine and image
# reader of its pictures...) comes from a package that the package's Depends bring in: a fresh install
# then has it. The program runs from the unpacked root on an X server of its own, on the demo content
# (a copy beside its settings, as the program reads them from beside itself), until its main window is
# up; /proc/PID/maps then lists what it loaded, and dpkg -S names the package that owns each plugin.
echo "check-package: the plugins the program loads at start-up"
depends_closure() {
    local names
    names=$(sed -e 's/([^)]*)//g' -e 's/[|,]/\n/g' <<<"$1" | tr -d ' ' | sed '/^$/d')
    # shellcheck disable=SC2086 # one argument per package name
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances $names 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u
}
closure=$(depends_closure "$depends")
mkdir -p "$scratch/program" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cp "$unpacked/opt/pelbrook/pelbrook" "$scratch/program/pelbrook"
"$root/scripts/demo.sh" "$scratch/demo" "$scratch/program" >/dev/null
if start_xvfb 1280x1024x24; then
    number=$display_number
    DISPLAY=":$number" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
        "$scratch/program/pelbrook" >"$scratch/program.log" 2>&1 &
    app=$!
    pids+=($app)
    # The status panel comes first, then the main window with its pictures drawn: two windows.
    shown=""
    for _ in $(seq 1 100); do
        [ "$(DISPLAY=":$number" xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)" -ge 2 ] &&
            { shown=yes; break; }
        sleep 0.2
    done
    sleep 1
    if [ -z "$shown" ]; then
        fail "the installed program showed no main window: $(cat "$scratch/program.log")"
    else
        plugins=$(grep -o '/[^ ]*/qt6/plugins/[^ ]*\.so' "/proc/$app/maps" | sort -u)
        [ -n "$plugins" ] || fail "the program loaded no Qt plugin at all"
        for plugin in $plugins; do
            owner=$(dpkg -S "$plugin" 2>/dev/null | sed 's/:.*//' | head -n 1)
            if [ -z "$owner" ]; then
                fail "the plugin $plugin belongs to no package"
            elif ! grep -qx "$owner" <<<"$closure"; then
                fail "the plugin $plugin comes from $owner, which the package's Depends do not bring in"
            else
                echo "check-package:   $plugin ($owner)"
            fi
        done
    fi
else
    fail "Xvfb did not start"
fi

echo "check-package: desktop-file-validate"
desktop-file-validate "$unpacked/$desktop" || fail "desktop-file-validate found errors"
echo "check-package: appstreamcli validate --no-net"
appstreamcli validate --no-net "$unpacked/$metainfo" || fail "appstreamcli found problems"
echo "check-package: lintian"
lintian --info --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

# The site edits its pbk.ini; installing the package again (an upgrade) keeps the edit.
target="$scratch/target"
# /opt is there on every Debian system (base-files makes it) and holds other programs too.
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers" \
    "$target/opt/another-program"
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

# Removed, the package takes /opt/pelbrook with it and leaves /opt and the other programs there alone,
# without a word about them.
dpkg_root -r pelbrook || fail "dpkg cannot remove the package"
! grep -q "/opt'" "$scratch/dpkg.log" || fail "removing the package speaks of /opt: $(cat "$scratch/dpkg.log")"
[ ! -e "$target/opt/pelbrook" ] || fail "removing the package leaves /opt/pelbrook"
[ -d "$target/opt/another-program" ] || fail "removing the package took /opt with it"

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures problems in $deb" >&2
    exit 1
fi
echo "check-package: $deb is fine"
