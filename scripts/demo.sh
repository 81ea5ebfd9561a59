#!/usr/bin/env bash
# Lays out the bundled demo content under DEST, dates its files over the last weeks relative to now, and
# writes a pbk.ini beside the program (in PROGRAM_DIR) that points at it.
# Usage: scripts/demo.sh DEST PROGRAM_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
program_dir=$2

rm -rf "$dest"
mkdir -p "$dest"
cp -r "$root/demo/." "$dest/"
rm -f "$dest/ages"

# Each line of demo/ages: a file and how long ago it was last changed ("3 days ago", "now").
while read -r file age; do
    [ -z "$file" ] && continue
    case "$file" in \#*) continue ;; esac
    touch -d "$age" "$dest/$file"
done < "$root/demo/ages"

cat > "$program_dir/pbk.ini" <<INI
[Pelbrook demo]
TODAYFILE=$dest/motd
HELPFILE=$dest/guide/network-guide.html
HELPDESK=$dest/news
NOTICEDIR=$dest/news/notice
FAQDIR=$dest/news/faq
FEEDBACK=$dest/news/comments/feedback.txt
SUPPORT=x4222
NEWSPERIOD=30
SCANPERIOD=5
NOTICEPERIOD=30
ABOUTFILE=$dest/news/pbkread.me
NOTICECHECK=7
FAQCHECK=7
FIRSTFORM=YES
HELPVIEWER=xdg-open
INI
echo "Demo content in $dest; configuration in $program_dir/pbk.ini"
