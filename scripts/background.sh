# Sourced by the scripts that start programs in the background (check-package.sh, screenshots.sh): a
# scratch folder and the list of what they started, both gone when the script exits, however it exits.
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# Starts Xvfb with a screen of $1 (WIDTHxHEIGHTxDEPTH) on a display it picks itself, and sets
# display_number to it; false when it did not say within 20 seconds that it runs.
start_xvfb() {
    local fd started=0
    # Xvfb writes the number of the free display it took into a pipe read here.
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "$1" -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 display_number <&"$fd" || started=1
    exec {fd}>&-
    return "$started"
}
