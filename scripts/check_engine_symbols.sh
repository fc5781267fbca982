#!/usr/bin/env bash
# Checks that the engine libraries share no state, from their symbols.
#
#   scripts/check_engine_symbols.sh <engine>=<library.a>... -- <project library.a>...
#
# The engines (spectrum, scriptview, peaks, transform, formula, deconv, batch) are
# functions of their arguments: they own no global and read none of another library.
# Two checks, over the object files of the static libraries (nm):
#
#  1. Data of another library: an undefined symbol of an engine library that another
#     project library defines as a data object (nm types B D R G S V u C: bss, data,
#     read-only data, small data, weak and unique objects, thread-locals among them).
#  2. Mutable globals of an engine: a bss/data object (B, D) that an object file of an
#     engine library defines and another object file of the project references. The
#     state objects below may define such globals (they are the subsystem's program-wide
#     state, which moves to program/); an engine object may not use them.
#
# Not data of the program, and skipped: the C++ run-time (vtables, typeinfo and their
# names, guard variables, std::, __ and _GLOBAL_ symbols). Read-only data (R) is not a
# mutable global and counts in check 1 only.
#
# Each offence is printed as "<engine>|<name>" (demangled) with where it comes from; the
# script fails when any offence is not in the lists below.
set -euo pipefail

# The element table (formula/element_table.h) is written once at start-up and only read
# after that: engines may read it.
ALLOWED='
gElementTable
'

# The subsystems' state objects live in program/, outside every engine library, so no
# engine object may define a mutable global.
STATE_OBJECTS=''

# Offences tolerated for a while, each as "<engine>|<demangled name>" with the reason
# beside it; an entry that is no longer an offence is reported so it can be struck.
ENGINE_SYMBOLS_TRANSITION=''

engines=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    engines+=("$1")
    shift
done
[ $# -gt 0 ] && shift
libraries=("$@")
if [ ${#engines[@]} -eq 0 ] || [ ${#libraries[@]} -eq 0 ]; then
    echo "usage: $0 <engine>=<library.a>... -- <project library.a>..." >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every project library's defined and undefined symbols: "<library> <object> <type> <name>".
for lib in "${libraries[@]}"; do
    "${NM:-nm}" -A --defined-only "$lib" 2>/dev/null |
        awk -v lib="$lib" '{ n = split($1, p, ":"); print lib, p[n - 1], $(NF - 1), $NF }' >>"$work/defined"
    "${NM:-nm}" -A --undefined-only "$lib" 2>/dev/null |
        awk -v lib="$lib" '{ n = split($1, p, ":"); print lib, p[n - 1], "U", $NF }' >>"$work/undefined"
done
touch "$work/defined" "$work/undefined"

printf '%s\n' $ALLOWED >"$work/allowed"
printf '%s\n' $STATE_OBJECTS >"$work/state_objects"

: >"$work/offences"
for entry in "${engines[@]}"; do
    engine=${entry%%=*}
    lib=${entry#*=}
    awk -v lib="$lib" -v engine="$engine" -v out="$work/offences" '
        function runtime(s) {
            return s ~ /^_ZT[VISTHW]/ || s ~ /^_ZGV/ || s ~ /^_ZN?K?St/ || s ~ /^_ZNSt/ || s ~ /^__/ ||
                   s ~ /^_GLOBAL_/ || s ~ /^\.L/
        }
        function short(path) { sub(/^.*\/lib/, "", path); sub(/\.a$/, "", path); return path }
        FILENAME ~ /state_objects$/ { state[$1] = 1; next }
        FILENAME ~ /defined$/ && FILENAME !~ /undefined$/ {
            if ($1 == lib) own_any[$4] = 1
            if ($3 ~ /^[BDRGSVuC]$/ && !runtime($4)) {
                if ($1 != lib) { other_data[$4] = $1 }
                else if ($3 ~ /^[BD]$/) { own_global[$4] = $2 }
            }
            next
        }
        FILENAME ~ /undefined$/ {
            if (runtime($4)) next
            users[$4] = users[$4] " " $1 ":" $2
            if ($1 == lib) { engine_use[$4 SUBSEP $2] = 1; used_here[$4] = 1 }
            next
        }
        END {
            # Check 1: data of another project library, unless this library defines it too.
            for (s in used_here)
                if ((s in other_data) && !(s in own_any))
                    printf "%s|%s|data of %s\n", engine, s, short(other_data[s]) >> out
            # Check 2: this library'"'"'s own bss/data globals used from another object file.
            for (s in own_global) {
                o = own_global[s]
                if (!(s in users)) continue
                n = split(users[s], u, " ")
                for (i = 1; i <= n; ++i) {
                    split(u[i], lo, ":")
                    if (lo[2] == o) continue
                    if ((o in state) && (lo[1] != lib || (lo[2] in state))) continue
                    printf "%s|%s|global of %s, used by %s (%s)\n", engine, s, o, lo[2], short(lo[1]) >> out
                }
            }
        }' "$work/state_objects" "$work/defined" "$work/undefined"
done

# Demangle the names, drop the allowed ones, fold the users of one name into one line.
: >"$work/report"
while IFS='|' read -r engine name what; do
    plain=$(printf '%s\n' "$name" | c++filt)
    if grep -qxF -- "$plain" "$work/allowed"; then
        continue
    fi
    printf '%s|%s\t%s\n' "$engine" "$plain" "$what" >>"$work/report"
done <"$work/offences"
sort -u -o "$work/report" "$work/report"

printf '%s\n' "$ENGINE_SYMBOLS_TRANSITION" | sed '/^[[:space:]]*$/d; s/^[[:space:]]*//' | sort -u >"$work/transition"
cut -f1 "$work/report" | sort -u >"$work/names"

status=0
while IFS=$'\t' read -r key what; do
    if ! grep -qxF -- "$key" "$work/transition"; then
        echo "engine symbols: $key: $what"
        status=1
    fi
done <"$work/report"
comm -23 "$work/transition" "$work/names" | while read -r gone; do
    echo "engine symbols: note: $gone is no longer an offence; strike it from ENGINE_SYMBOLS_TRANSITION"
done

if [ "${QV_SYMBOLS_LIST:-0}" = "1" ]; then
    echo "engine symbols: every offence, transitional ones included:"
    cat "$work/names"
fi
if [ $status -ne 0 ]; then
    echo "engine symbols: engine libraries use shared state (see above)"
    exit 1
fi
echo "engine symbols: ${#engines[@]} engine libraries checked, no shared state outside the transitional list"
