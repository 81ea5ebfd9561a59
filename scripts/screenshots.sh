#!/usr/bin/env bash
# Starts Pelbrook on the demo content under Xvfb with a window manager (openbox), opens every window as a
# user would (clicking the main window's buttons, choosing an article) and saves a screenshot of each,
# with its frame, at scale 1 and at scale 2 (QT_SCALE_FACTOR), under the default light colours and under a
# dark desktop colour scheme. With --check it also fails when an image is blank or a window did not open.
# Usage: scripts/screenshots.sh [--check] [--program PATH] [--out DIR]
#   --program  the built program to start (default: builds build/ as scripts/run.sh does)
#   --out      where the PNGs go (default: run/screenshots/); NAME-scaleN.png for each window, and
#              NAME-dark-scaleN.png under the dark scheme
#   --deps     only install what the script needs
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
needs=(xvfb xauth openbox xdotool wmctrl x11-utils imagemagick)
check=false
program=""
out="$root/run/screenshots"
while [ $# -gt 0 ]; do
    case "$1" in
    --check) check=true ;;
    --program) program=$2; shift ;;
    --out) out=$2; shift ;;
    --deps) "$root/scripts/deps.sh" "${needs[@]}"; exit 0 ;;
    *) echo "screenshots.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
"$root/scripts/deps.sh" "${needs[@]}"

if [ -z "$program" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPBK_BUILD_TESTS=OFF >/dev/null
    cmake --build "$root/build" --target pelbrook -j"$(nproc)"
    program="$root/build/pelbrook"
fi
mkdir -p "$out"

# The scratch folder, what runs in the background, and Xvfb.
. "$root/scripts/background.sh"

# A dark colour scheme as a KDE desktop writes it; Qt's own KDE platform theme reads it into the palette,
# so no theme plugin is needed.
mkdir -p "$scratch/dark"
cat >"$scratch/dark/kdeglobals" <<'COLOURS'
[Colors:Button]
BackgroundNormal=53,53,53
ForegroundNormal=232,232,232

[Colors:Selection]
BackgroundNormal=42,130,218
ForegroundNormal=255,255,255

[Colors:Tooltip]
BackgroundNormal=53,53,53
ForegroundNormal=232,232,232

[Colors:View]
BackgroundAlternate=45,45,45
BackgroundNormal=35,35,35
ForegroundLink=110,170,240
ForegroundNormal=232,232,232
ForegroundVisited=180,140,230

[Colors:Window]
BackgroundNormal=53,53,53
ForegroundNormal=232,232,232
COLOURS

# The program reads pbk.ini from beside itself: a copy of it goes beside the demo's settings.
mkdir -p "$scratch/program"
cp "$program" "$scratch/program/pelbrook"
"$root/scripts/demo.sh" "$scratch/demo" "$scratch/program" >/dev/null

failures=0
fail() {
    echo "screenshots.sh: $*" >&2
    failures=$((failures + 1))
}

# Waits up to five seconds for a visible window of the program that is not among the known ones.
new_window() {
    local known=$1 id
    for _ in $(seq 1 50); do
        for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
            grep -qw "$id" <<<"$known" || { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

windows_now() {
    xdotool search --onlyvisible --pid "$app" 2>/dev/null | tr '\n' ' ' || true
}

# Saves the window with its frame once it has been drawn, raised above the others.
shoot() {
    local id=$1 name=$2 file="$out/$2$suffix-scale$scale.png"
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowraise "$id" >/dev/null 2>&1 || true
    sleep 0.3
    import -window "$id" -frame "$file"
    if $check; then
        local colours
        colours=$(identify -format "%k" "$file")
        [ "$colours" -ge 8 ] || fail "$file is blank ($colours colours)"
        # Under the dark scheme a window that follows it is mostly dark: the scheme reached the program.
        if [ "$scheme" = dark ] && [ "$name" = feedback ]; then
            local mean
            mean=$(convert "$file" -colorspace Gray -format "%[fx:int(100*mean)]" info:)
            [ "$mean" -lt 50 ] || fail "$file is not drawn in the dark scheme (mean grey $mean%)"
        fi
    fi
    echo "$file"
}

# Clicks the point of the window given in twips of its client area, at this scale.
click_twips() {
    local id=$1 x=$(( $2 * scale / 15 )) y=$(( $3 * scale / 15 ))
    xdotool mousemove --window "$id" "$x" "$y" click 1
}

# Closes a window from its frame, as the close button does: the window manager asks the window to close.
close_window() {
    wmctrl -i -c "$1" || true
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qw "$1" || return 0
        sleep 0.1
    done
    fail "window $1 did not close"
}

# Opens a window by clicking the main window at (left, top) twips and shoots it as name.
open_and_shoot() {
    local name=$1 left=$2 top=$3 known id
    known=$(windows_now)
    click_twips "$main" "$left" "$top"
    if id=$(new_window "$known"); then
        shoot "$id" "$name"
        opened=$id
    else
        fail "the $name window did not open at scale $scale ($scheme)"
        opened=""
    fi
}

for run in light-1 light-2 dark-1 dark-2; do
    scheme=${run%-*} scale=${run#*-}
    suffix="" theme=()
    if [ "$scheme" = dark ]; then
        suffix=-dark
        theme=(QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$scratch/dark")
    fi
    start_xvfb 1600x1200x24 || { fail "Xvfb did not start"; break; }
    export DISPLAY=":$display_number"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1

    # A runtime folder of its own, made before the program starts (Qt takes it only when it exists and
    # is the user's alone), so that its single-instance lock never meets another copy's.
    mkdir -p -m 700 "$scratch/runtime-$run"
    env "${theme[@]}" XDG_RUNTIME_DIR="$scratch/runtime-$run" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        QT_ENABLE_HIGHDPI_SCALING=1 LANG=C.UTF-8 FULLNAME="Demo User" PBKADMIN=yes \
        "$scratch/program/pelbrook" >/dev/null 2>&1 &
    app=$!
    pids+=($app)

    # The status panel opens first, then the main window; a window that never comes is a failure, not
    # a wait without end.
    status=$(timeout 30 xdotool search --sync --onlyvisible --name "^Pelbrook Status$" 2>/dev/null |
        head -n 1) || true
    main=""
    for _ in $(seq 1 50); do
        main=$(xdotool search --onlyvisible --name "^Pelbrook [0-9]" 2>/dev/null | head -n 1) || true
        [ -n "$main" ] && break
        sleep 0.1
    done
    if [ -z "$main" ] || [ -z "$status" ]; then
        fail "the program did not open its main window and status panel at scale $scale ($scheme)"
        kill "$app" 2>/dev/null || true
        continue
    fi
    shoot "$status" status
    # The pointer over the panel's bare background removes it, as its strip says.
    xdotool mousemove --window "$status" $((30 * scale / 15)) $((500 * scale / 15))
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qw "$status" || break
        sleep 0.1
    done
    shoot "$main" main-window

    open_and_shoot todays-news 336 336
    [ -n "$opened" ] && close_window "$opened"

    open_and_shoot article-list $((540 + 336)) 336
    if [ -n "$opened" ]; then
        list=$opened
        known=$(windows_now)
        # The first article, then "Display full text".
        click_twips "$list" 600 240
        xdotool key --window "$list" --clearmodifiers alt+d
        if text=$(new_window "$known"); then
            shoot "$text" article-text
            close_window "$text"
        else
            fail "the article text window did not open at scale $scale ($scheme)"
        fi
        close_window "$list"
    fi

    open_and_shoot faq $((3 * 540 + 336)) 336
    [ -n "$opened" ] && close_window "$opened"
    open_and_shoot feedback $((4 * 540 + 336)) 336
    [ -n "$opened" ] && close_window "$opened"
    open_and_shoot about $((3060 + 126)) $((1200 + 126))
    [ -n "$opened" ] && close_window "$opened"

    kill "$app" 2>/dev/null || true
done

if [ "$failures" -gt 0 ]; then
    echo "screenshots.sh: $failures problems" >&2
    exit 1
fi
echo "screenshots.sh: every window saved in $out"
