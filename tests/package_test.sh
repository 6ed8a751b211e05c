#!/usr/bin/env bash
# The Debian package as a player meets it. Made with cpack from the build and checked
# with lintian; installed with apt-get into a fresh Debian 12 root made by debootstrap;
# the game started from another folder under Xvfb (answer No, the title shows, Esc quits
# with status 0), and so each action of its desktop entry; then purged, leaving none of
# its files behind.
# Usage: package_test.sh CPACK BUILD_DIR VERSION
# Needs root (for the chroot) and the Debian mirror apt uses; the base root is cached
# in BUILD_DIR/package-test and made again once a week.
set -uo pipefail
cpack=$1
build=$(readlink -f "$2")
version=$3
[ "$(id -u)" -eq 0 ] || { echo "skipped: a chroot needs root"; exit 77; }
source "$(dirname "$0")/../scripts/xsession.sh"
arch=$(dpkg --print-architecture)
deb=kolbrin_${version}_${arch}.deb
root=$work/root

# A command in the throw-away root, under a /proc of its own mount namespace: it goes
# away with the command, so nothing of the root stays mounted on the host.
# With exec_in_root set (for a background job) the job's shell becomes the command: then
# $! is the program's own id, and the exit trap's kill reaches it.
in_root() {
  ${exec_in_root:+exec} unshare --mount --propagation private sh -c 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' "$root" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# --- The package itself -------------------------------------------------------------
"$cpack" -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
[ -f "$work/deb/$deb" ] || fail "cpack made no $deb"

field() { dpkg-deb -f "$work/deb/$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), project version $version"
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends | tr ',' '\n')
for dep in libc6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 fonts-noto-cjk; do
  grep -q "^ *$dep\b" <<<"$depends" || fail "Depends lacks $dep: $(field Depends)"
done
echo "Depends: $(field Depends)"
# The X server's Japanese core fonts, which the start-up question is drawn in.
grep -qw xfonts-base <<<"$(field Recommends)" || fail "Recommends lacks xfonts-base: $(field Recommends)"

dpkg-deb -x "$work/deb/$deb" "$work/files"
cd "$work/files" || fail "no unpacked package"
for path in usr/games/kolbrin usr/games/kolbrin-sim usr/share/games/kolbrin/Image usr/share/games/kolbrin/SE \
            usr/share/games/kolbrin/BGM usr/share/man/man6/kolbrin.6.gz usr/share/man/man6/kolbrin-sim.6.gz \
            usr/share/doc/kolbrin/copyright usr/share/doc/kolbrin/changelog.gz \
            usr/share/metainfo/org.example.kolbrin.metainfo.xml; do
  [ -e "$path" ] || fail "the package lacks /$path"
done
appstreamcli validate --no-net usr/share/metainfo/org.example.kolbrin.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli finds fault with the package's metainfo"; }
grep -qx 'Exec=/usr/games/kolbrin' usr/share/applications/kolbrin.desktop || fail "desktop entry: wrong or no Exec"
grep -qx 'Icon=kolbrin' usr/share/applications/kolbrin.desktop || fail "desktop entry: wrong or no Icon"
for size in 32 48 64 128 256; do
  icon=usr/share/icons/hicolor/${size}x${size}/apps/kolbrin.png
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
# The manual pages name every option the programs take.
page() { MANWIDTH=200 man -l "usr/share/man/man6/$1.6.gz" 2>/dev/null | col -b; }
game_page=$(page kolbrin)
sim_page=$(page kolbrin-sim)
for option in $(usr/games/kolbrin-sim --help | grep -o -- '--[a-z-]*' | sort -u) --help --version; do
  grep -q -- "$option\b" <<<"$sim_page" || fail "kolbrin-sim(6) does not mention $option"
done
for option in --version --record --replay --headless --trace --lang --patterns; do
  grep -q -- "$option\b" <<<"$game_page" || fail "kolbrin(6) does not mention $option"
done
grep -q "^CONTROLS" <<<"$game_page" || fail "kolbrin(6) has no controls"
cd / || exit 1

lintian --fail-on error "$work/deb/$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian found errors"
echo "lintian: no errors"

# --- A fresh Debian 12 root ---------------------------------------------------------
cache=$build/package-test/debian12-minbase.tar
if [ -z "$(find "$cache" -mtime -7 2>/dev/null)" ]; then
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT)' |
           awk '$2 == "bookworm" && $3 == "main" {print $1; exit}')
  [ -n "$mirror" ] || fail "apt knows no mirror for Debian 12 (run apt-get update)"
  echo "making a Debian 12 root with debootstrap ..."
  mkdir -p "$build/package-test" "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
  tar -C "$work/base" -cf "$cache.part" . && mv "$cache.part" "$cache" || fail "caching the root"
  rm -rf "$work/base"
fi
mkdir "$root" && tar -C "$root" -xf "$cache" || fail "unpacking the root"
in_root useradd --create-home player || fail "no player account"

cp "$work/deb/$deb" "$root/tmp/"
in_root sh -c "cd /tmp && apt-get update -qq && apt-get install -y -qq ./$deb" >"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log"; fail "apt-get install ./$deb"; }
rm "$root/tmp/$deb"
in_root dpkg -L kolbrin >"$work/files.list" || fail "dpkg -L kolbrin"
echo "installed: $(grep -c . "$work/files.list") paths"

# The game is not root's: it runs as a player, from the player's login PATH.
as_player() {
  in_root setpriv --reuid=player --regid=player --init-groups env HOME=/home/player DISPLAY="${DISPLAY:-}" \
    SDL_AUDIODRIVER=dummy sh -c '. /etc/profile && cd /tmp && exec "$@"' sh "$@"
}
as_player kolbrin-sim --seats strong,weak,none,none --minutes 1 --seed 7 >"$work/sim.out" 2>&1 ||
  { cat "$work/sim.out"; fail "kolbrin-sim"; }
grep -q '^winners: ' "$work/sim.out" || fail "kolbrin-sim printed no winners: $(cat "$work/sim.out")"
for program in kolbrin kolbrin-sim; do
  said=$(as_player "$program" --version) || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version says '$said', the project version is $version"
  echo "$said"
done

# --- The game from /tmp, under Xvfb --------------------------------------------------
start_xvfb
exec_in_root=1 as_player kolbrin >"$work/stdout" 2>"$work/stderr" &
game_pid=$!
box=$(wait_window "スクリーン設定")
sleep 0.3  # let the box start reading keys
press "$box" Escape
win=$(wait_window "Kolbrin")
sleep 3  # the white fade
shot "$win" title 64 installed-title.png
press "$win" Escape
game_ends_within 5 || fail "the game is still running after Esc"
reap_game
[ "$status" -eq 0 ] || fail "exit status $status"
echo "started from /tmp, quit with Esc: exit status 0"

# The desktop entry's actions, each started by its own Exec line as a menu starts it:
# English asks its question in English; both reach the title and quit with Esc.
entry=$root/usr/share/applications/kolbrin.desktop
for action in English:"Screen settings" Patterns:"スクリーン設定"; do
  name=${action%%:*}
  caption=${action#*:}
  command=$(awk -v head="[Desktop Action $name]" '$0 == head {on = 1; next} /^\[/ {on = 0}
                                                 on && sub(/^Exec=/, "") {print; exit}' "$entry")
  [ -n "$command" ] || fail "desktop entry: no Exec line for the $name action"
  # The Exec line is a program and its options; none of them needs quoting.
  read -r -a words <<<"$command"
  exec_in_root=1 as_player "${words[@]}" >"$work/stdout" 2>"$work/stderr" &
  game_pid=$!
  box=$(wait_window "$caption")
  sleep 0.3
  press "$box" Escape
  win=$(wait_window "Kolbrin")
  sleep 3
  shot "$win" "title-$name" 64 "installed-title-$name.png"
  press "$win" Escape
  game_ends_within 5 || fail "the $name action's game is still running after Esc"
  reap_game
  [ "$status" -eq 0 ] || fail "the $name action: exit status $status"
  echo "the desktop entry's $name action ($command) reached the title: exit status 0"
done

# --- Removal -------------------------------------------------------------------------
in_root apt-get purge -y -qq --autoremove kolbrin >"$work/purge.log" 2>&1 ||
  { tail -20 "$work/purge.log"; fail "apt-get purge kolbrin"; }
left=0
while read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder other packages share (/usr/games, /usr/share/man/man6, ...) stays.
  [ -d "$root$path" ] && in_root dpkg -S "$path" >/dev/null 2>&1 && continue
  echo "left behind: $path"
  left=1
done <"$work/files.list"
found=$(find "$root" -xdev -iname '*kolbrin*' -printf '/%P\n')
[ -z "$found" ] || { echo "$found"; left=1; }
[ "$left" -eq 0 ] || fail "files of the package are left after the purge"
echo "purged: none of the $(grep -c . "$work/files.list") paths is left"
