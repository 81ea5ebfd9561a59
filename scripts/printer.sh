#!/usr/bin/env bash
# Sets up a real default printer for the printing tests, where that can be done here: as root on Debian,
# CUPS with its PDF queue (cups-pdf) as the default printer, the scheduler started when it is not running
# (there may be no systemd, so cupsd is started directly). It never fails the test command: where the
# printer cannot be set up, it says why and the test that prints on the default printer skips.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
queue=PDF

# No CUPS command may hang the test command.
t() {
    timeout 30 "$@"
}

say() {
    echo "printer.sh: $*"
}

scheduler_running() {
    t lpstat -r 2>/dev/null | grep -q "is running"
}

install_packages() {
    timeout 900 "$root/scripts/deps.sh" cups printer-driver-cups-pdf
}

start_scheduler() {
    scheduler_running && return 0
    say "starting the CUPS scheduler"
    mkdir -p /run/cups
    t cupsd || return 1
    for _ in $(seq 1 50); do
        scheduler_running && return 0
        sleep 0.2
    done
    return 1
}

add_queue() {
    if ! t lpstat -p "$queue" >/dev/null 2>&1; then
        local model
        model=$(t lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt/ { print $1; exit }')
        if [ -n "$model" ]; then
            t lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model" 2>/dev/null || return 1
        else
            local ppd
            ppd=$(find /usr/share/ppd -name 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n 1)
            [ -n "$ppd" ] || return 1
            t lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null || return 1
        fi
    fi
    # The default PostScript step loses the fonts' character maps, so the text of what the queue prints
    # could not be read back; poppler's cairo renderer keeps them.
    t lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo 2>/dev/null
    t cupsenable "$queue" 2>/dev/null
    t cupsaccept "$queue" 2>/dev/null
    t lpadmin -d "$queue"
}

main() {
    if [ "$(id -u)" -ne 0 ]; then
        say "not running as root: no printer is set up"
        return 0
    fi
    if [ ! -f /etc/debian_version ] || ! command -v apt-get >/dev/null; then
        say "not a Debian system: no printer is set up"
        return 0
    fi
    install_packages || { say "cups and printer-driver-cups-pdf could not be installed"; return 0; }
    start_scheduler || { say "the CUPS scheduler could not be started"; return 0; }
    add_queue || { say "the PDF queue could not be made the default printer"; return 0; }
    say "default printer: $(t lpstat -d 2>/dev/null)"
}

main
exit 0
