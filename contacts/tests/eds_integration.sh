#!/bin/sh
# Runs inside dbus-run-session: the address book service is started by D-Bus activation with
# this test's own HOME and XDG folders, filled through libebook, and exported with carddrop.
# Usage: eds_integration.sh SEED CARDDROP HOME
set -u
seed=$1
carddrop=$2
home=$3
rm -rf "$home"
mkdir -p "$home/run" "$home/.config" "$home/.local/share" "$home/.cache"
chmod 700 "$home/run"
cd "$home" || exit 1

"$seed" || { echo "seeding the address books failed"; exit 1; }

"$carddrop" export --encoding utf8 > out.csv 2> err.txt
status=$?
cat err.txt
if [ $status -ne 0 ]; then
    echo "carddrop export failed with status $status"
    exit 1
fi

# The books come in name order ("Personal" before "Work"); a book returns its contacts in its
# own order, so each book's lines are compared as a set.
printf '%s\n' 'Name,E-mail Address' > expected-head.csv
head -n 1 out.csv > head.csv
cmp -s head.csv expected-head.csv || { echo "wrong header"; cat out.csv; exit 1; }
cat > expected-personal.csv <<'LINES'
Acme Widgets,sales@acme.example
"François Garçon, Jr.",francois@example.fr
Jane Doe,jane@home.example
Jane Doe,jane@work.example
LINES
sed -n '2,5p' out.csv | LC_ALL=C sort > personal.csv
LC_ALL=C sort expected-personal.csv > expected-personal-sorted.csv
cmp -s personal.csv expected-personal-sorted.csv || { echo "wrong Personal lines"; cat out.csv; exit 1; }
[ "$(sed -n '6p' out.csv)" = "Richard Roe,rr@work.example" ] || { echo "wrong Work line"; cat out.csv; exit 1; }
[ "$(wc -l < out.csv)" -eq 6 ] || { echo "wrong line count"; cat out.csv; exit 1; }
# Jane's two addresses keep their stored order (work first).
grep -n 'jane@' out.csv | head -n 1 | grep -q 'jane@work.example' || { echo "address order lost"; cat out.csv; exit 1; }
echo "ok"
