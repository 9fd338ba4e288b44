#!/usr/bin/env bash
# Checks of what `cmake --install` lays out, one CTest test per subcommand:
#   install_check.sh CHECK PREFIX [KEY=VALUE...]
# setup installs BUILD_DIR into PREFIX afresh; the other checks read PREFIX.
# A check whose validator is not installed exits 77, which CTest counts as
# skipped.
set -euo pipefail

check=$1
prefix=$2
shift 2
for kv in "$@"; do
    declare "${kv%%=*}=${kv#*=}"
done

app_id=org.vantarex.Vantarex
desktop_file=$prefix/share/applications/$app_id.desktop
metainfo_file=$prefix/share/metainfo/$app_id.metainfo.xml
mime_file=$prefix/share/mime/packages/vantarex.xml
man_pages=("$prefix/share/man/man6/vantarex.6" "$prefix/share/man/man1/vantarex-run.1")
icon_sizes=(16 32 48 64 128 256)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
    exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }
finish() {
    [ "$failures" -eq 0 ] || exit 1
    echo "ok"
}

# The value of KEY in the desktop entry's main group.
desktop_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$desktop_file"
}

# Width and height from a PNG's IHDR chunk, as "W H"; empty when the file is
# no PNG.
png_size() {
    local sig
    sig=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$sig" = 89504e470d0a1a0a ] || return 0
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%d %d\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                                 $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# A validator's run passes when it exits 0 and says nothing: warnings and
# hints count as failures too.
quiet_pass() {
    local what=$1 out
    shift
    if ! out=$("$@" 2>&1) || [ -n "$out" ]; then
        fail "$what"
        [ -z "$out" ] || printf '%s\n' "$out" >&2
    fi
}

case $check in
setup)
    rm -rf "$prefix"
    "$CMAKE" --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
    echo "installed into $prefix"
    ;;

layout)
    for f in "$desktop_file" "$metainfo_file" "$mime_file" "${man_pages[@]}" \
        "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"; do
        [ -f "$f" ] || fail "missing $f"
    done
    programs=(vantarex-run)
    [ "$HAVE_DESKTOP_PROGRAM" = 1 ] && programs+=(vantarex)
    for p in "${programs[@]}"; do
        [ -x "$prefix/bin/$p" ] || fail "missing program bin/$p"
        # The copy must find its libraries without the build tree's paths.
        if have ldd && ldd "$prefix/bin/$p" | grep -q 'not found'; then
            fail "bin/$p lacks libraries: $(ldd "$prefix/bin/$p" | grep 'not found' | tr '\n' ' ')"
        fi
    done
    # The desktop picks an icon by the folder's size: a PNG in the wrong
    # folder shows blurred or cut.
    for n in "${icon_sizes[@]}"; do
        png=$prefix/share/icons/hicolor/${n}x$n/apps/$app_id.png
        size=$(png_size "$png" 2>/dev/null || true)
        [ "$size" = "$n $n" ] || fail "$png is '${size:-not a PNG}', not $n x $n"
    done

    # The entry, the icon, the metainfo and the programs find each other only
    # by name.
    exec_program=$(desktop_value Exec | awk '{ print $1 }')
    [ "$exec_program" = vantarex ] || fail "Exec starts '$exec_program', not vantarex"
    [ "$(desktop_value TryExec)" = "$exec_program" ] || fail "TryExec differs from Exec"
    icon=$(desktop_value Icon)
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "Icon=$icon names no installed icon"
    grep -q "<id>$app_id</id>" "$metainfo_file" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$(basename "$desktop_file")</launchable>" \
        "$metainfo_file" || fail "metainfo launches no $(basename "$desktop_file")"
    release=$(grep -o '<release version="[^"]*"' "$metainfo_file" | head -n 1 | cut -d'"' -f2)
    [ "$release" = "$VERSION" ] || fail "newest metainfo release is '$release', project is $VERSION"

    # Every type the entry opens is defined somewhere, and every type of our
    # own is opened by the entry.
    ours=$(grep -o '<mime-type type="[^"]*"' "$mime_file" | cut -d'"' -f2)
    listed=$(desktop_value MimeType | tr ';' '\n' | sed '/^$/d')
    system_packages=/usr/share/mime/packages
    for t in $listed; do
        grep -qx "$t" <<<"$ours" && continue
        if [ -d "$system_packages" ]; then
            grep -qs "<mime-type type=\"$t\"" "$system_packages"/*.xml ||
                fail "MimeType $t is defined neither here nor by the system"
        fi
    done
    for t in $ours; do
        grep -qx "$t" <<<"$listed" || fail "our type $t is missing from MimeType"
    done

    # The installed runner runs on its own, away from the build tree.
    "$prefix/bin/vantarex-run" --frames 2 --json "$CART" >/dev/null ||
        fail "installed vantarex-run does not run $CART"
    finish
    ;;

desktop-entry)
    have desktop-file-validate || skip "desktop-file-validate (desktop-file-utils) not installed"
    quiet_pass "desktop-file-validate" desktop-file-validate "$desktop_file"
    finish
    ;;

metainfo)
    have appstreamcli || skip "appstreamcli (appstream) not installed"
    # --strict fails on warnings and infos as well as errors; validate-tree
    # also ties the metainfo to the installed desktop entry.
    appstreamcli validate --no-net --strict --explain "$metainfo_file" ||
        fail "appstreamcli validate"
    appstreamcli validate-tree --no-net --strict --explain "$prefix" ||
        fail "appstreamcli validate-tree"
    finish
    ;;

man-pages)
    have groff || have man || skip "neither groff (groff-base) nor man (man-db) installed"
    for page in "${man_pages[@]}"; do
        if have groff; then
            quiet_pass "groff warnings in $page" groff -man -ww -z "$page"
        fi
        if have man; then
            # man's own pipeline (preconv, tbl) as a reader gets it.
            out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
            [ -z "$out" ] || fail "man warnings in $page: $out"
        fi
        # whatis and apropos read the NAME section through lexgrog.
        if have lexgrog; then
            lexgrog "$page" >/dev/null || fail "NAME section of $page unreadable"
        fi
    done
    finish
    ;;

runner-options)
    # The runner's options as the README's table, its usage text and its
    # manual page name them: all three must list the same set.
    readme_options=$(awk -F'|' '/^\| `--/ { print $2 }' "$README" |
        grep -o -- '--[a-z][a-z-]*' | sort -u)
    usage=$("$prefix/bin/vantarex-run" --no-such-option 2>&1 >/dev/null || true)
    usage_options=$(grep -o -- '^  --[a-z][a-z-]*' <<<"$usage" | sed 's/^ *//' | sort -u)
    man_options=$(grep -A1 '^\.TP' "$prefix/share/man/man1/vantarex-run.1" |
        grep -o -- '^\.B[IR]* \\-\\-[a-z\\-]*' | sed 's/^\.B[IR]* //; s/\\-/-/g' | sort -u)
    [ -n "$readme_options" ] || fail "no options found in $README"
    [ "$readme_options" = "$usage_options" ] ||
        fail "README and usage differ: $(diff <(echo "$readme_options") <(echo "$usage_options") | grep '^[<>]' | tr '\n' ' ')"
    [ "$readme_options" = "$man_options" ] ||
        fail "README and man page differ: $(diff <(echo "$readme_options") <(echo "$man_options") | grep '^[<>]' | tr '\n' ' ')"
    finish
    ;;

file-types)
    have update-mime-database || skip "update-mime-database (shared-mime-info) not installed"
    work=$(mktemp -d "${TMPDIR:-/tmp}/vantarex-mime.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/share/mime/packages" "$work/home" "$work/files"
    cp "$mime_file" "$work/share/mime/packages/"
    # It warns of a folder outside the search path: this one is searched below.
    quiet_pass "update-mime-database" env XDG_DATA_HOME="$work/home" \
        XDG_DATA_DIRS="$work/share:/usr/share" update-mime-database "$work/share/mime"
    have gio || {
        finish
        echo "(gio (libglib2.0-bin) not installed: detection not checked)"
        exit 0
    }

    # Files as the programs write them, and what the desktop must make of
    # them: a snapshot's *.sav is ours only while it holds a film.
    f=$work/files
    "$prefix/bin/vantarex-run" --frames 30 --save-film "$f/game.film" \
        --save-snapshot "$f/snap.sav" "$CART" >/dev/null
    cp "$CART" "$f/game.nes"
    gzip -c "$CART" >"$f/game.nes.gz"
    gzip -dc "$f/game.film" >"$f/uncompressed"
    head -c 8192 /dev/zero >"$f/other-program.sav"
    cases=(
        "game.film application/x-vantarex-film"
        "snap.sav application/x-vantarex-snapshot"
        "game.nes.gz application/x-nes-rom-gzip"
        "uncompressed application/x-vantarex-film"
        "other-program.sav !application/x-vantarex-snapshot"
    )
    if grep -qs '<mime-type type="application/x-nes-rom"' /usr/share/mime/packages/*.xml; then
        cases+=("game.nes application/x-nes-rom")
    fi
    for c in "${cases[@]}"; do
        name=${c%% *}
        want=${c#* }
        got=$(XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$work/share:/usr/share gio info -a standard::content-type "$f/$name" |
            sed -n 's/^ *standard::content-type: //p')
        if [ "${want#!}" != "$want" ]; then
            [ "$got" != "${want#!}" ] || fail "$name is taken as $got"
        else
            [ "$got" = "$want" ] || fail "$name is '$got', not $want"
        fi
    done
    finish
    ;;

*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
