#!/usr/bin/env bash
# Serves a real SMB share for the share tests and mounts it as workstations do, then takes it all down.
#
#   scripts/share.sh up DIR [MOUNTS]   serve DIR/disk as //127.0.0.1/pelbrook and mount it MOUNTS times
#                                      (default 2: two workstations, each its own SMB client)
#   scripts/share.sh down DIR          unmount, stop the server, and leave nothing running or mounted
#   scripts/share.sh deps              only install the packages (for a caller that then goes offline)
#
# Samba listens on 127.0.0.1 only, with a private configuration and every folder of its state inside DIR.
# The mounts are made with smbnetfs, a FUSE client, since a machine may lack the kernel's cifs module; each
# mount is a separate smbnetfs process, so two mounts are two clients to the server. Everything the tests
# need to know is written to DIR/share.env (KEY=value lines). Where the share cannot be had (not root, no
# /dev/fuse, port 445 taken, a package missing) it says why in DIR/unavailable and exits 0: the share
# tests then skip and show that reason. Only `down` may be run on a DIR whose `up` failed part-way.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
share=pelbrook
user=pbkshare
port=445

say() {
    echo "share.sh: $*"
}

usage() {
    echo "usage: $0 up DIR [MOUNTS] | down DIR | deps" >&2
    exit 2
}

install_packages() {
    # smbnetfs is a FUSE 2 program; fuse3 supplies the mount helpers on Debian 12 (it replaces "fuse").
    "$root/scripts/deps.sh" samba smbclient smbnetfs fuse3
}

port_taken() {
    # A connection that succeeds means another server already answers there.
    timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null
}

is_mounted() {
    # /proc/mounts escapes blanks and such; the folders here have none.
    awk -v m="$1" '$2 == m { found = 1 } END { exit !found }' /proc/mounts
}

alive() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null
}

# Waits up to $2 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

unavailable() {
    say "no share: $*"
    echo "$*" >"$dir/unavailable"
    down
    exit 0
}

write_server_config() {
    mkdir -p "$dir"/server/{state,lock,cache,pid,private,ncalrpc,log,binddns} "$dir/disk"
    cat >"$dir/server/smb.conf" <<CONF
[global]
    server role = standalone server
    interfaces = 127.0.0.1
    bind interfaces only = yes
    disable netbios = yes
    smb ports = $port
    state directory = $dir/server/state
    lock directory = $dir/server/lock
    cache directory = $dir/server/cache
    pid directory = $dir/server/pid
    private dir = $dir/server/private
    ncalrpc dir = $dir/server/ncalrpc
    binddns dir = $dir/server/binddns
    passdb backend = tdbsam:$dir/server/private/passdb.tdb
    log file = $dir/server/log/%m.log
    max log size = 0
    map to guest = never
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    smbd profiling level = count

[$share]
    path = $dir/disk
    read only = no
    valid users = $user
    force user = $user
CONF
}

# The client side, as a workstation's user has it: smbnetfs reads ~/.smb/smbnetfs.conf, and the SMB
# library under it ~/.smb/smb.conf, so HOME is DIR for the mounts and every cache of theirs stays inside.
write_client_config() {
    local password=$1
    mkdir -p "$dir/.smb" "$dir"/client/{state,lock,cache,private}
    cat >"$dir/.smb/smb.conf" <<CONF
[global]
    disable netbios = yes
    client min protocol = SMB2
    state directory = $dir/client/state
    lock directory = $dir/client/lock
    cache directory = $dir/client/cache
    private dir = $dir/client/private
CONF
    cat >"$dir/.smb/smbnetfs.conf" <<CONF
# Only the server named in the path: no browsing of the network, no desktop keyring.
smb_query_browsers    "false"
use_libsecret         "false"
# A name just created elsewhere must not stay "missing" for long, and a failed request fails at once.
neg_cache_timeout     100
max_retry_count       0
smb_timeout           10000
config_update_period  0
auth                  "127.0.0.1/$share" "$user" "$password"
CONF
    chmod 600 "$dir/.smb/smbnetfs.conf"
    # smbclient, for the tests that change a file straight on the server as another client would.
    printf 'username = %s\npassword = %s\n' "$user" "$password" >"$dir/client/credentials"
    chmod 600 "$dir/client/credentials"
}

start_server() {
    if ! id -u "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
            return 1
    fi
    chown "$user:" "$dir/disk"
    local password
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n%s\n' "$password" "$password" |
        smbpasswd -c "$dir/server/smb.conf" -s -a "$user" >"$dir/server/log/smbpasswd.log" 2>&1 || return 1
    write_client_config "$password"
    # In the foreground of a session of its own, so that its PID is known and it takes its children down
    # with it.
    setsid smbd --foreground --no-process-group --debug-stdout -s "$dir/server/smb.conf" \
        </dev/null >"$dir/server/log/smbd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/server.pid"
    wait_for 100 port_taken && alive "$pid"
}

mount_share() {
    local n=$1
    local mountpoint="$dir/mnt$n"
    mkdir -p "$mountpoint"
    HOME="$dir" setsid smbnetfs "$mountpoint" -f -o "config=$dir/.smb/smbnetfs.conf" \
        </dev/null >"$dir/client/smbnetfs$n.log" 2>&1 &
    echo $! >"$dir/mount$n.pid"
    wait_for 100 is_mounted "$mountpoint" || return 1
    # The first look into the share logs in; the server must be able to list its folder.
    wait_for 100 ls "$mountpoint/127.0.0.1/$share" >/dev/null 2>&1
}

up() {
    local mounts=$1
    mkdir -p "$dir"
    # The server works as the share's user, who must be able to reach the disk folder inside.
    chmod 711 "$dir"
    rm -f "$dir/unavailable" "$dir/share.env"
    [ "$(id -u)" -eq 0 ] || unavailable "not running as root (smbd serves port $port, FUSE mounts need root)"
    [ -c /dev/fuse ] || unavailable "no /dev/fuse on this machine"
    { [ -f /etc/debian_version ] && command -v apt-get >/dev/null; } ||
        unavailable "not a Debian system, so Samba and smbnetfs cannot be installed"
    install_packages || unavailable "samba, smbclient, smbnetfs or fuse3 could not be installed"
    port_taken && unavailable "port $port on 127.0.0.1 is taken by another server"
    write_server_config
    start_server || unavailable "smbd did not start (see $dir/server/log)"
    for n in $(seq 1 "$mounts"); do
        mount_share "$n" || unavailable "the share could not be mounted with smbnetfs (see $dir/client)"
    done
    {
        echo "SERVER_DISK=$dir/disk"
        echo "SERVICE=//127.0.0.1/$share"
        echo "SMB_CONF=$dir/.smb/smb.conf"
        echo "SERVER_CONF=$dir/server/smb.conf"
        echo "CREDENTIALS=$dir/client/credentials"
        for n in $(seq 1 "$mounts"); do
            echo "MOUNT$n=$dir/mnt$n/127.0.0.1/$share"
        done
    } >"$dir/share.env"
    say "//127.0.0.1/$share served from $dir/disk, mounted $mounts time(s) under $dir"
}

pids_in() {
    local pidfile
    for pidfile in "$@"; do
        [ -f "$pidfile" ] && cat "$pidfile"
    done
}

# Ends the processes we started, by their IDs, and whatever each left in its session (smbd's and
# smbnetfs's helpers): asked first, all at once, then forced after five seconds.
stop() {
    local pid
    local rest=()
    for pid in "$@"; do
        alive "$pid" && kill -TERM "$pid" 2>/dev/null
    done
    for pid in "$@"; do
        wait_for 50 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
        mapfile -t rest < <(ps -o pid= -s "$pid" 2>/dev/null | tr -d ' ')
        [ ${#rest[@]} -gt 0 ] && kill -KILL "${rest[@]}" 2>/dev/null
    done
    return 0
}

down() {
    local mountpoint
    for mountpoint in "$dir"/mnt*; do
        is_mounted "$mountpoint" || continue
        fusermount3 -u "$mountpoint" 2>/dev/null || fusermount -u "$mountpoint" 2>/dev/null ||
            umount -l "$mountpoint" 2>/dev/null
    done
    # shellcheck disable=SC2046
    stop $(pids_in "$dir"/mount*.pid "$dir/server.pid")
    for mountpoint in "$dir"/mnt*; do
        is_mounted "$mountpoint" && umount -l "$mountpoint" 2>/dev/null
    done
    rm -f "$dir"/mount*.pid "$dir/server.pid" "$dir/share.env"
    return 0
}

if [ "${1:-}" = deps ]; then
    install_packages
    exit
fi
[ $# -ge 2 ] || usage
command=$1
dir=$2
case "$dir" in /*) ;; *) dir="$(pwd)/$dir" ;; esac
case "$command" in
up) up "${3:-2}" ;;
down)
    down
    left=$(awk -v d="$dir/" 'index($2, d) == 1 { print $2 }' /proc/mounts)
    [ -z "$left" ] || { say "still mounted: $left"; exit 1; }
    ;;
*) usage ;;
esac
