#!/usr/bin/env bash
# Checks of the Debian package, one per call:
#   package_checks.sh CHECK BUILD_DIR SOURCE_DIR
# "build" makes the package and unpacks it into BUILD_DIR/package/root, where the
# other checks find it. Exit status 77: the check's tool is missing (skipped).
set -euo pipefail
check=$1
build=$2
source=$3
out=$build/package
root=$out/root
unit=korvantis-server.service
skip=77

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  command -v "$1" >/dev/null || {
    echo "SKIPPED: $1 is not installed (scripts/setup.sh installs it)"
    exit $skip
  }
}

the_package() {
  local debs=("$out"/korvantis-server_*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $out: ${debs[*]}"
  echo "${debs[0]}"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case $check in
  build)
    rm -rf "$out"
    cmake --build "$build" --target package
    deb=$(the_package)
    dpkg-deb -x "$deb" "$root"
    echo "built and unpacked $(basename "$deb")"
    ;;

  files)
    # Type and mode, owner, path and link target of every entry.
    dpkg-deb -c "$(the_package)" |
      awk '{ line = $1 " " $2; for (i = 6; i <= NF; ++i) line = line " " $i; print line }' |
      sort -k3 >"$scratch/actual"
    sort -k3 "$source/tests/packaging/expected-files.txt" >"$scratch/expected"
    diff -u "$scratch/expected" "$scratch/actual" || fail "the package's files differ (- expected, + packaged)"
    echo "$(wc -l <"$scratch/actual") entries as expected"
    ;;

  control)
    deb=$(the_package)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = korvantis-server ] || fail "Package: $(field Package)"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
    depends=$(field Depends)
    echo "Depends: $depends"
    # Computed from the binaries: the C library, Qt, libsystemd.
    for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsystemd0; do
      [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib"
    done
    dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$scratch"
    [ "$(cat "$scratch/conffiles")" = /etc/ufw/applications.d/korvantis-server ] ||
      fail "conffiles: $(cat "$scratch/conffiles")"
    for script in postinst prerm postrm; do
      [ -x "$scratch/$script" ] || fail "no $script"
      sh -n "$scratch/$script" || fail "$script is no valid shell"
    done
    echo "control fields, conffiles and maintainer scripts as expected"
    ;;

  lintian)
    need lintian
    deb=$(the_package)
    lintian --fail-on error --display-level ">=warning" --tag-display-limit 0 "$deb" |
      tee "$scratch/report" || fail "lintian reports errors"
    echo "lintian: no errors ($(grep -c '^W: ' "$scratch/report" || true) warnings)"
    ;;

  unit-security)
    need systemd-analyze
    report=$(systemd-analyze security --offline=yes "$root/lib/systemd/system/$unit" 2>&1) ||
      fail "systemd-analyze security failed: $report"
    level=$(printf '%s\n' "$report" | sed -n "s/.*Overall exposure level for $unit: \([0-9.]*\).*/\1/p")
    [ -n "$level" ] || fail "no exposure level in: $report"
    printf '%s\n' "$report" | grep -v '✓' || true
    awk -v l="$level" 'BEGIN { exit !(l <= 2.0) }' || fail "exposure $level is above 2.0"
    echo "exposure level $level"
    ;;

  unit-verify)
    need systemd-analyze
    # The unit as installed: its program and its manual page in the package, the units it
    # names from this machine's systemd.
    cp -a "$root" "$scratch/root"
    mkdir -p "$scratch/root/usr/lib/systemd"
    cp -a /lib/systemd/system "$scratch/root/usr/lib/systemd/"
    report=$(MANPATH=$scratch/root/usr/share/man \
      systemd-analyze verify --root="$scratch/root" "$unit" 2>&1) || fail "systemd-analyze verify: $report"
    [ -z "$report" ] || fail "systemd-analyze verify says: $report"
    echo "systemd-analyze verify accepts $unit"
    ;;

  desktop)
    need desktop-file-validate
    entry=$root/usr/share/applications/korvantis-server.desktop
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate says: $report"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$root/usr/bin/$program" ] || fail "Exec names $program, which is not in /usr/bin"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable $icon"
    # Each fixed size is a PNG of the size its folder names.
    for png in "$root"/usr/share/icons/hicolor/*x*/apps/"$icon".png; do
      size=$(basename "$(dirname "$(dirname "$png")")")
      [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
      width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
      height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
      [ "${width}x$height" = "$size" ] || fail "$png is ${width}x$height"
      echo "$size icon"
    done
    echo "desktop entry valid; Exec and Icon found in the package"
    ;;

  man)
    need groff
    need man
    for program in "$root"/usr/bin/*; do
      name=$(basename "$program")
      page=$root/usr/share/man/man1/$name.1.gz
      [ -f "$page" ] || fail "$name has no manual page"
      report=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
      [ -z "$report" ] || fail "groff on $name.1: $report"
      report=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$report" ] || fail "man on $name.1: $report"
      for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        zcat "$page" | grep -qx "\.SH \"\?$section\"\?" || fail "$name.1 has no $section section"
      done
      echo "$name.1: clean"
    done
    ;;

  firewall)
    need xmllint
    service=$root/usr/lib/firewalld/services/korvantis-server.xml
    port=$(xmllint --xpath 'string(/service/port[@protocol="udp"]/@port)' "$service") ||
      fail "$service is no valid XML"
    [ "$port" = 17007 ] || fail "firewalld service opens '$port'"
    [ "$(xmllint --xpath 'count(/service/port)' "$service")" = 1 ] || fail "firewalld opens more ports"
    profile=$root/etc/ufw/applications.d/korvantis-server
    [ "$(sed -n '1p' "$profile")" = "[Korvantis-Server]" ] || fail "ufw profile's name"
    [ "$(sed -n 's/^ports=//p' "$profile")" = 17007/udp ] || fail "ufw profile's ports"
    for key in title description; do
      grep -q "^$key=." "$profile" || fail "ufw profile has no $key"
    done
    echo "firewalld service and ufw profile open UDP 17007"
    ;;

  hives-survive-upgrade)
    # An upgrade unpacks the package over the installed one: a hive written meanwhile
    # must stay as it is.
    deb=$(the_package)
    dpkg-deb -x "$deb" "$scratch/root"
    registry=$scratch/root/etc/korvantis/registry
    key='HKLM\Software\Orlanvey\Korvantis\Application'
    KORVANTIS_REGISTRY=$registry "$scratch/root/usr/bin/korvantis-reg" add "$key" /v "Data Path" \
      /d 'D:\PosData\Main Store' /f >/dev/null
    before=$(cat "$registry/HKEY_LOCAL_MACHINE.reg")
    dpkg-deb -x "$deb" "$scratch/root"
    [ "$(cat "$registry/HKEY_LOCAL_MACHINE.reg")" = "$before" ] || fail "the hive changed"
    KORVANTIS_REGISTRY=$registry "$scratch/root/usr/bin/korvantis-reg" query "$key" /v "Data Path" |
      grep -q 'D:\\PosData\\Main Store' || fail "the data path is gone"
    echo "the machine hive is kept"
    ;;

  *)
    fail "unknown check $check"
    ;;
esac
