#!/usr/bin/env bash
# The suite as a user gets it: installed into a temporary prefix, then every program started from
# there with no library path and no source tree, its menu entry, metainfo, manual page,
# completion and document types checked with the desktop's own tools.
#
# Usage: install-check.sh BUILD_DIR   (a build folder in which everything has been built)
# Prints "ok WHAT" or "FAIL WHAT" with the reason per check and exits 1 when one failed.
set -u

build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
programs=(quillo tallymere salatrix lorestash carddrop)
failed=0

ok() { printf 'ok %s\n' "$1"; }
fail() {
  printf 'FAIL %s\n' "$1"
  shift
  [ $# -gt 0 ] && printf '    %s\n' "$@"
  failed=1
}

# The installed programs see none of the build's or the caller's settings: a home of their own,
# no library path, and a folder that is neither the build nor the prefix.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
unset LD_LIBRARY_PATH
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/files"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$work/files"

if ! out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  fail "cmake --install" "$out"
  exit 1
fi
ok "cmake --install into a temporary prefix"

# --- layout ------------------------------------------------------------------------------------
for p in "${programs[@]}"; do
  missing=()
  for f in bin/$p share/applications/$p.desktop share/man/man1/$p.1.gz \
    share/bash-completion/completions/$p share/icons/hicolor/scalable/apps/$p.svg; do
    [ -f "$prefix/$f" ] || missing+=("$f")
  done
  for size in 16 22 24 32 48 64 128 256; do
    f=share/icons/hicolor/${size}x${size}/apps/$p.png
    [ -f "$prefix/$f" ] || missing+=("$f")
  done
  ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | xargs -r grep -l "<binary>$p</binary>" >/dev/null ||
    missing+=("share/metainfo/ for $p")
  if [ ${#missing[@]} -eq 0 ]; then ok "$p installs all its files"; else fail "$p installs all its files" "${missing[@]}"; fi
done
for f in "share/salatrix/Salatrix Main Atlas" "share/salatrix/Salatrix Main Atlas.indx" \
  share/lorestash/QuickGuide.pdf share/mime/packages/quillo.xml share/mime/packages/tallymere.xml; do
  if [ -s "$prefix/$f" ]; then ok "$f"; else fail "$f is installed"; fi
done
for lib in ZelvoxFinancialFrame ZelvoxCoreFrame lorestash_web tallymere_web carddrop_eds; do
  if [ -f "$prefix/lib/zelvox/lib$lib.so" ]; then ok "lib$lib.so in lib/zelvox"; else fail "lib$lib.so in lib/zelvox"; fi
done

# --- the programs run from the prefix ----------------------------------------------------------
for p in "${programs[@]}"; do
  name="$(tr '[:lower:]' '[:upper:]' <<<"${p:0:1}")${p:1}"
  if out=$("$prefix/bin/$p" --version 2>&1) && [[ $out == "$name "[0-9]* ]]; then
    ok "$p --version"
  else
    fail "$p --version" "$out"
  fi
done

# run NAME COMMAND...: one subcommand of an installed program succeeds.
run() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then ok "$name"; else fail "$name" "$out"; fi
}
run "quillo solve --save" "$prefix/bin/quillo" solve --principal 100000 --period 25 --ppy 12 --rate 6 \
  --tpyic 12 --save "$work/files/loan.quillo"
run "tallymere info" "$prefix/bin/tallymere" info "$source_dir/tests/scripts/data/shop.tallymere"
# The shipped atlas is found beside the program and copied into the empty home.
run "salatrix times (the installed atlas)" "$prefix/bin/salatrix" times Mecca --date 2026-12-17
run "lorestash list" "$prefix/bin/lorestash" list --data-folder "$work/files"
run "carddrop export" "$prefix/bin/carddrop" export --vcf "$source_dir/fuzz/corpus/vcard_fuzz/mixed.vcf" \
  --output "$work/files/contacts.csv"

# --- menu entries and metainfo ----------------------------------------------------------------
for f in "$prefix"/share/applications/*.desktop; do
  if out=$(desktop-file-validate "$f" 2>&1) && [ -z "$out" ]; then ok "desktop-file-validate ${f##*/}"; else fail "desktop-file-validate ${f##*/}" "$out"; fi
done
for f in "$prefix"/share/metainfo/*.metainfo.xml; do
  if out=$(appstreamcli validate --no-net "$f" 2>&1); then ok "appstreamcli validate ${f##*/}"; else fail "appstreamcli validate ${f##*/}" "$out"; fi
done

# --- manual pages: every subcommand and option that --help lists ------------------------------
for p in "${programs[@]}"; do
  page=$(MANWIDTH=1000 man -l -P cat "$prefix/share/man/man1/$p.1.gz" 2>/dev/null | sed 's/\x08.//g')
  missing=()
  while read -r line; do
    sub=${line#"$p "}
    sub=${sub%% *}
    grep -qF -- "$p $sub" <<<"$page" || missing+=("subcommand $sub")
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$line"); do
      grep -qF -- "$option" <<<"$page" || missing+=("$sub $option")
    done
  done < <("$prefix/bin/$p" --help | sed -n "s/^  \($p [a-z][a-z0-9-]*.*\)/\1/p")
  if [ -z "$page" ]; then
    fail "man $p" "the page does not render"
  elif [ ${#missing[@]} -eq 0 ]; then
    ok "man $p lists what --help lists"
  else
    fail "man $p lists what --help lists" "${missing[@]}"
  fi
done

# --- bash completion --------------------------------------------------------------------------
# complete PROGRAM WORD... : what the installed completion offers for the last word.
complete_words() {
  local program=$1
  shift
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _'"$program"'
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$prefix/share/bash-completion/completions/$program" "$program" "$@"
}
# expect_completion PROGRAM "WORD..." "EXPECTED WORDS": completing an empty word after WORD...
expect_completion() {
  local program=$1 words=$2 expected=$3 got
  # shellcheck disable=SC2086
  got=$(complete_words "$program" $words "" | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" = "$expected" ]; then ok "complete '$program $words'"; else fail "complete '$program $words'" "expected: $expected" "got: $got"; fi
}
# In a folder of one document: the first word is a subcommand or a file to open.
mkdir -p "$work/complete"
cp "$work/files/loan.quillo" "$work/complete/"
cd "$work/complete"
expect_completion quillo "" "$({ "$prefix/bin/quillo" --help | sed -n 's/^  quillo \([a-z][a-z-]*\).*/\1/p'; echo loan.quillo; } | sort | tr '\n' ' ' | sed 's/ $//')"
expect_completion quillo "schedule loan.quillo --format" "csv-cr csv-crlf tab-cr tab-crlf xml"
expect_completion salatrix "qibla Mecca --unit" "km mi nm"
expect_completion carddrop "export --encoding" "latin1 utf8"
expect_completion carddrop "export --last-first --output" "loan.quillo"
cd "$work/files"

# --- document types ---------------------------------------------------------------------------
# A MIME database of the system's types and the installed ones, asked the way the desktop asks
# (xdg-mime, which reads the freedesktop database): a document is known by its name, and by its
# contents once renamed.
mkdir -p "$work/mime/mime/packages"
cp "$prefix"/share/mime/packages/*.xml "$work/mime/mime/packages/"
if out=$(update-mime-database "$work/mime/mime" 2>&1); then ok "update-mime-database"; else fail "update-mime-database" "$out"; fi
filetype() {
  XDG_DATA_HOME=$work/mime XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP= xdg-mime query filetype "$1" 2>&1
}
cp "$work/files/loan.quillo" "$work/files/renamed-loan"
cp "$source_dir/tests/scripts/data/shop.tallymere" "$work/files/renamed-inventory"
cp "$source_dir/fuzz/corpus/keyedarchive_fuzz/tree.bin" "$work/files/other-archive"
: >"$work/files/empty.tallymere"
while read -r file expected; do
  got=$(filetype "$work/files/$file")
  if [ "$got" = "$expected" ]; then ok "$file is $expected"; else fail "$file is $expected" "got: $got"; fi
done <<EOF
loan.quillo application/x-quillo-loan
renamed-loan application/x-quillo-loan
renamed-inventory application/x-tallymere-inventory
empty.tallymere application/x-tallymere-inventory
EOF
got=$(filetype "$work/files/other-archive")
case $got in
  application/x-quillo-loan | application/x-tallymere-inventory) fail "another keyed archive is neither document" "got: $got" ;;
  *) ok "another keyed archive is neither document ($got)" ;;
esac

exit $failed
