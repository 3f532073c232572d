#!/usr/bin/env bash
# Faults the real programs meet: a full disk, a damaged file, concurrent writers, links and
# special files. Every case is one function named case_NAME; the script runs each case in its
# own empty folder ($case_dir) and prints "ok NAME" or "FAIL NAME" with what went wrong, then a
# closing line "N passed, N failed".
#
# A case that matters for an ordinary user's rights calls as_user, which runs one of the
# script's own functions as the user nobody when the script runs as root (as CI runs it), and
# directly otherwise. A full disk is made two ways, since each binds root as well: a small tmpfs
# filled to its last byte in a private mount namespace (as root), and a file size limit
# (prlimit --fsize with SIGXFSZ ignored) for anyone.
#
# Usage: faults.sh BUILD_DIR [NAME_PATTERN]   (BUILD_DIR holds bin/ and lib/)
#
# To add a case, write a function case_NAME that returns non-zero after saying what failed with
# `fail MESSAGE`; the helpers below run a program (`run`), fail a disk (`full_disk`,
# `size_limit`) and check a file (`unchanged`).
set -u

self=$(readlink -f "${BASH_SOURCE[0]}")
here=$(dirname "$self")
data=$here/data

# --- helpers -----------------------------------------------------------------------------------

# fail MESSAGE: records why the current case failed (the case then returns 1).
fail() {
  printf '    %s\n' "$*" >&2
  return 1
}

# run PROGRAM ARGS...: runs a program of the suite with its output in $out and $err and its exit
# status in $status. Both go through pipes, so a file size limit on the program does not touch
# them; ${wrap[@]} goes in front of the program (a limit, for one).
wrap=()
run() {
  local program=$1
  shift
  local fifo=$case_dir/.stderr.$BASHPID text=$case_dir/.stderr-text.$BASHPID
  rm -f "$fifo"
  mkfifo "$fifo"
  cat "$fifo" >"$text" &
  local reader=$!
  out=$("${wrap[@]}" "$bin/$program" "$@" 2>"$fifo")
  status=$?
  wait "$reader"
  err=$(<"$text")
  rm -f "$fifo" "$text"
}

# checksum FILE: a file's digest, or "absent".
checksum() {
  if [ -e "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo absent; fi
}

# expect_refused WHAT FILE REASON SUM LISTING: the last run failed with exit status 1 and REASON
# in its message, FILE still has the digest SUM, and its folder holds no hidden file that
# LISTING (its entries before) did not (no temporary file left behind).
expect_refused() {
  local what=$1 file=$2 reason=$3 sum=$4 listing=$5 ok=0
  [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1 (stderr: $err)" || ok=1
  [[ "$err" == *"$reason"* ]] || fail "$what: the message does not say \"$reason\": $err" || ok=1
  [ "$(checksum "$file")" = "$sum" ] || fail "$what: $file was changed" || ok=1
  local name
  for name in $(ls -A "$(dirname "$file")"); do
    [[ "$name" != .* || " $listing" == *" $name "* ]] || fail "$what: left behind: $name" || ok=1
  done
  return $ok
}

# The ways to fail a disk. Each runs "SETUP; then the fault; then CHECK" where SETUP and CHECK are
# function names of this script, in the folder $disk; CHECK's status is the result.

# size_limit SETUP CHECK: the programs run with a file size limit of 1 KiB and SIGXFSZ ignored, so
# a write that would take a file past 1 KiB fails with "File too large".
size_limit() {
  local setup=$1 check=$2
  (
    disk=$case_dir/limited
    mkdir -p "$disk" && cd "$disk" || exit 1
    "$setup" || exit 1
    trap '' XFSZ
    wrap=(prlimit --fsize=1024 --)
    reason="File too large" "$check"
  )
}

# full_disk SETUP CHECK: as root, a 512 KiB tmpfs in a private mount namespace, filled after
# SETUP; writes fail with "No space left on device". Nothing is mounted outside the namespace.
full_disk() {
  local setup=$1 check=$2
  if [ "$(id -u)" -ne 0 ]; then
    fail "full_disk needs root (a tmpfs is mounted)"
    return 1
  fi
  mkdir -p "$case_dir/full"
  # The case's variables travel to the new shell as text.
  unshare --mount --propagation private -- bash "$self" --inside-full-disk "$build" "$case_dir" "$setup" "$check" \
    "$(declare -p target save 2>/dev/null)"
}

inside_full_disk() {
  local setup=$1 check=$2
  disk=$case_dir/full
  mount -t tmpfs -o size=512k,mode=0777 tmpfs "$disk" || exit 1
  cd "$disk" || exit 1
  "$setup" || exit 1
  cat /dev/zero >"$disk/.filler" 2>/dev/null
  reason="No space left on device" "$check"
}

# both_disk_faults SETUP CHECK: the case under each way of failing a disk that this user has.
both_disk_faults() {
  local ok=0
  size_limit "$@" || ok=1
  if [ "$(id -u)" -eq 0 ]; then
    full_disk "$@" || ok=1
  fi
  return $ok
}

# as_user FUNCTION: runs a function of this script as an ordinary user: as root, as the user
# nobody (uid and gid 65534) in a copy of the case folder the user owns; otherwise directly.
as_user() {
  local fn=$1
  if [ "$(id -u)" -ne 0 ]; then
    "$fn"
    return
  fi
  chown -R 65534:65534 "$case_dir"
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
    env HOME="$case_dir/home" XDG_CONFIG_HOME="$case_dir/home/.config" \
    XDG_DATA_HOME="$case_dir/home/.local/share" XDG_CACHE_HOME="$case_dir/home/.cache" \
    LD_LIBRARY_PATH="$user_build/lib" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    bash "$self" --as-user "$user_build" "$case_dir" "$fn"
}

# The build as the ordinary user reaches it: the build folder itself, or, where it lies inside
# a folder that user cannot enter (root's home), a copy of the programs, libraries and data.
prepare_user_build() {
  user_build=$build
  [ "$(id -u)" -eq 0 ] || return 0
  if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$bin/carddrop"; then
    return 0
  fi
  user_build=$(mktemp -d /tmp/faults-build.XXXXXX)
  cp -a "$bin" "$build/lib" "$user_build/"
  [ -d "$build/share" ] && cp -a "$build/share" "$user_build/"
  # The leak checker's suppressions file of a sanitizer build, likewise.
  local supp
  supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
  if [ -n "$supp" ] && [ -f "$supp" ]; then
    cp "$supp" "$user_build/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS//$supp/$user_build/lsan.supp}
  fi
  chmod -R a+rX "$user_build"
  cleanup+=("$user_build")
}

# --- data --------------------------------------------------------------------------------------

# make_book FILE COUNT: a vCard book whose export is several kilobytes.
make_book() {
  local i
  for ((i = 0; i < $2; i++)); do
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe%d;Jane\r\nEMAIL:jane.%d@example.org\r\nEND:VCARD\r\n' "$i" "$i"
  done >"$1"
}

old_file() {
  printf 'the old contents, which must survive\n' >"$target"
}

# --- full disk: every program's saves ------------------------------------------------------------
# Each save names $target inside $disk; the check runs the save and compares.

save_check() {
  local sum listing
  sum=$(checksum "$target")
  listing=$(ls -A "$(dirname "$target")" | tr '\n' ' ')
  run "${save[@]}"
  expect_refused "${save[0]} on a disk that is full ($reason)" "$disk/$target" "$reason" "$sum" "$listing"
}

case_full_disk_carddrop() {
  make_book "$case_dir/book.vcf" 200
  target=contacts.csv
  save=(carddrop export --vcf "$case_dir/book.vcf" --output "$target")
  both_disk_faults old_file save_check
}

case_full_disk_salatrix() {
  # The first run copies the atlas into the home folder; that is done before the fault.
  run salatrix month Mecca 2024-03 || true
  target=month.txt
  save=(salatrix month Mecca 2024-03 --output "$target")
  both_disk_faults old_file save_check
}

case_full_disk_quillo() {
  target=loan.quillo
  save=(quillo solve --principal 100000 --period 1 --ppy 12 --rate 6 --tpyic 12 --save "$target")
  both_disk_faults old_file save_check
}

case_full_disk_tallymere() {
  local kind
  for kind in sql xml; do
    target=shop.$kind
    save=(tallymere export "$data/shop.tallymere" "--$kind" "$target")
    both_disk_faults old_file save_check || return 1
  done
}

lorestash_seed() {
  run lorestash add --data-folder . --category Old --topic Kept --body "A post that must survive."
  [ "$status" -eq 0 ] || fail "lorestash add could not make the knowledge base: $err"
}

case_full_disk_lorestash() {
  target=Lorestash/Lorestash.xml
  save=(lorestash add --data-folder . --category New --topic Lost --body "$(printf 'x%.0s' {1..3000})")
  both_disk_faults lorestash_seed save_check
}

# --- rights: a folder the user may not write -----------------------------------------------------

locked_folder_check() {
  local sum
  mkdir -p "$case_dir/locked"
  target=$case_dir/locked/contacts.csv
  old_file
  sum=$(checksum "$target")
  chmod 0555 "$case_dir/locked"
  run carddrop export --vcf "$case_dir/book.vcf" --output "$target"
  chmod 0755 "$case_dir/locked"
  expect_refused "carddrop export into a read-only folder" "$target" "Permission denied" "$sum" "contacts.csv "
}

case_locked_folder() {
  make_book "$case_dir/book.vcf" 3
  as_user locked_folder_check
}

# --- links and special files ---------------------------------------------------------------------

case_output_through_a_link() {
  make_book "$case_dir/book.vcf" 3
  mkdir "$case_dir/real"
  printf 'old\n' >"$case_dir/real/contacts.csv"
  ln -s real/contacts.csv "$case_dir/link.csv"
  run carddrop export --vcf "$case_dir/book.vcf" --output "$case_dir/link.csv"
  [ "$status" -eq 0 ] || fail "export through a link: exit status $status: $err" || return 1
  [ -L "$case_dir/link.csv" ] || fail "the link was replaced by a file" || return 1
  grep -q '^Jane Doe0,jane.0@example.org$' "$case_dir/real/contacts.csv" ||
    fail "the file the link names was not written" || return 1
  [ "$(ls -A "$case_dir/real")" = contacts.csv ] || fail "left behind: $(ls -A "$case_dir/real")"
}

# Every program's output option writes to standard output and into a FIFO, which stays a FIFO.
case_output_to_special_files() {
  local ok=0 name
  make_book "$case_dir/book.vcf" 3
  run lorestash add --data-folder "$case_dir" --category C --topic T --body B
  local -A saves=(
    [carddrop]="carddrop export --vcf $case_dir/book.vcf --output"
    [salatrix]="salatrix month Mecca 2024-03 --output"
    [quillo]="quillo schedule $case_dir/loan.quillo --output"
    [tallymere]="tallymere export $data/shop.tallymere --sql"
  )
  run quillo solve --principal 1000 --period 1 --ppy 12 --rate 6 --tpyic 12 --save "$case_dir/loan.quillo"
  for name in "${!saves[@]}"; do
    read -ra save <<<"${saves[$name]}"
    run "${save[@]}" /dev/stdout
    [ "$status" -eq 0 ] && [ -n "$out" ] || fail "$name to /dev/stdout: status $status, ${#out} bytes: $err" || ok=1
    rm -f "$case_dir/fifo"
    mkfifo "$case_dir/fifo"
    cat "$case_dir/fifo" >"$case_dir/from-fifo" &
    local reader=$!
    run "${save[@]}" "$case_dir/fifo"
    # A program that replaced the FIFO never opened it: its reader waits for nobody.
    local tries
    for ((tries = 0; tries < 20; tries++)); do
      kill -0 "$reader" 2>/dev/null || break
      sleep 0.1
    done
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    [ "$status" -eq 0 ] || fail "$name into a FIFO: status $status: $err" || ok=1
    [ -p "$case_dir/fifo" ] || fail "$name replaced the FIFO by a file" || ok=1
    [ -s "$case_dir/from-fifo" ] || fail "$name: nothing came through the FIFO" || ok=1
  done
  return $ok
}

# --- damaged files and concurrent writers --------------------------------------------------------

# A knowledge base cut short is refused by every command that would write it, and left as it is.
case_damaged_knowledge_base() {
  local i kb=$case_dir/Lorestash/Lorestash.xml sum listing
  for i in 1 2 3; do
    run lorestash add --data-folder "$case_dir" --category Old --topic "Kept $i" --body "Post $i"
    [ "$status" -eq 0 ] || fail "lorestash add: $err" || return 1
  done
  head -c "$(($(stat -c %s "$kb") - 40))" "$kb" >"$case_dir/cut.xml"
  cp "$case_dir/cut.xml" "$kb"
  sum=$(checksum "$kb")
  listing=$(ls -A "$(dirname "$kb")" | tr '\n' ' ')
  run lorestash add --data-folder "$case_dir" --category New --topic Lost --body "Written over?"
  expect_refused "lorestash add on a knowledge base cut short" "$kb" "cut short" "$sum" "$listing" || return 1
  run lorestash list --data-folder "$case_dir"
  [ "$status" -eq 1 ] || fail "lorestash list of a damaged knowledge base: exit status $status"
}

# Eight writers at once: every post they report is kept, each under its own identifier.
case_concurrent_lorestash_adds() {
  local i ids
  run lorestash add --data-folder "$case_dir" --category Old --topic Seed --body Seed
  for i in 1 2 3 4 5 6 7 8; do
    "$bin/lorestash" add --data-folder "$case_dir" --category Par --topic "Writer $i" --body "Body $i" \
      >"$case_dir/id.$i" 2>"$case_dir/err.$i" &
  done
  wait
  for i in 1 2 3 4 5 6 7 8; do
    [ -s "$case_dir/id.$i" ] || fail "writer $i reported no identifier: $(cat "$case_dir/err.$i")" || return 1
  done
  ids=$(cat "$case_dir"/id.* | sort -u | wc -l)
  [ "$ids" -eq 8 ] || fail "8 writers were given $ids distinct identifiers" || return 1
  run lorestash list --data-folder "$case_dir" --category Par
  [ "$(grep -c 'Writer' <<<"$out")" -eq 8 ] || fail "posts kept of 8 writers: $out"
}

# The HTML export never writes or deletes through a link, be it the folder named or the export
# folder inside it; what the link points at is left as it was.
case_html_export_through_a_link() {
  local ok=0
  mkdir "$case_dir/precious" "$case_dir/out"
  printf 'keep\n' >"$case_dir/precious/keep.txt"
  ln -s ../precious "$case_dir/out/Tallymere Export"
  run tallymere export "$data/shop.tallymere" --html "$case_dir/out"
  [ "$status" -eq 1 ] || fail "export into a linked export folder: exit status $status" || ok=1
  [[ "$err" == *"symbolic link"* ]] || fail "the refusal does not say why: $err" || ok=1
  [ "$(ls -A "$case_dir/precious")" = keep.txt ] || fail "the link's target changed: $(ls -A "$case_dir/precious")" || ok=1
  [ -L "$case_dir/out/Tallymere Export" ] || fail "the link was replaced" || ok=1
  return $ok
}

# --- running the cases -----------------------------------------------------------------------------

case "${1:-}" in
  --inside-full-disk)
    build=$2 case_dir=$3
    bin=$build/bin
    eval "$6"
    inside_full_disk "$4" "$5"
    exit
    ;;
  --as-user)
    build=$2 case_dir=$3
    bin=$build/bin
    cd "$case_dir" || exit 1
    "$4"
    exit
    ;;
esac

build=$(readlink -f "${1:?usage: faults.sh BUILD_DIR [NAME_PATTERN]}")
pattern=${2:-}
bin=$build/bin
cleanup=()
trap 'rm -rf "${cleanup[@]}"' EXIT
work=$(mktemp -d /tmp/faults.XXXXXX)
chmod 0755 "$work"
cleanup+=("$work")
prepare_user_build

passed=0 failed=0
for name in $(declare -F | awk '{ print $3 }' | grep '^case_' | sed 's/^case_//'); do
  [ -z "$pattern" ] || [[ "$name" == *$pattern* ]] || continue
  case_dir=$work/$name
  mkdir -p "$case_dir/home"
  export HOME=$case_dir/home XDG_CONFIG_HOME=$case_dir/home/.config XDG_DATA_HOME=$case_dir/home/.local/share \
    XDG_CACHE_HOME=$case_dir/home/.cache
  if (cd "$case_dir" && "case_$name"); then
    echo "ok $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
