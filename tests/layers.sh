#!/bin/bash
# The layers as the build must keep them:
# - the folder include graph of src/ has no cycle, and the core (src/core,
#   src/platform/base) includes nothing outside itself;
# - every source file of src/ is built, the core's in quillex_core, whose
#   compile flags hold no Qt Gui or Widgets include path;
# - a test of the core (tst_documentCore) links no Qt Gui;
# - the folder graph of the symbols the objects need and define (nm) has no
#   cycle either, and no core object needs a symbol defined above the core.
# Usage: layers.sh SOURCE_DIR BUILD_DIR. Prints the folder graphs.
#        layers.sh --links ROOT: only the symbol check, on the objects below
#        ROOT/src/ (how the check itself is tested).
set -u
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

folderOf() { # src-relative path -> its folder, "main" for src/main.cpp
    local d=${1%/*}
    [ "$d" = "$1" ] && d=main
    echo "$d"
}

isCore() { [ "$1" = core ] || [ "$1" = platform/base ]; }

# linkCheck ROOT...: the objects below each ROOT/src/, by folder. A symbol an
# object needs links it to the folder whose object defines it; weak and
# unique symbols (inline functions, templates, vtables) are defined wherever
# they are used and link nothing.
linkCheck() {
    local tmp root o rel folder
    tmp=$(mktemp -d)
    for root in "$@"; do
        [ -d "$root/src" ] || continue
        find "$root/src" -name '*.o' | sort | while read -r o; do
            rel=${o#"$root/src/"}
            echo "$(folderOf "$rel") $o"
        done
    done >"$tmp/objects"
    [ -s "$tmp/objects" ] || fail "no objects below $*"
    while read -r folder o; do
        nm -P --defined-only "$o" | awk -v f="$folder" '$2 ~ /^[TDBRC]$/ { print $1, f }'
    done <"$tmp/objects" | LC_ALL=C sort -u >"$tmp/defined"
    while read -r folder o; do
        nm -P -u "$o" | awk -v f="$folder" -v o="${o##*/src/}" '{ print $1, f, o }'
    done <"$tmp/objects" | LC_ALL=C sort -k1,1 >"$tmp/needed"
    # symbol, the needing folder and object, the defining folder
    LC_ALL=C join "$tmp/needed" "$tmp/defined" | awk '$2 != $4' >"$tmp/links"

    echo "Folder link graph (from -> to: symbols):"
    awk '{ k = $2 " -> " $4; n[k]++ } END { for (k in n) print "  " k ": " n[k] }' "$tmp/links" | sort

    while read -r sym from obj to; do
        if isCore "$from" && ! isCore "$to"; then
            fail "$obj needs $(c++filt "$sym"), defined in $to: the core links nothing above it"
        fi
    done <"$tmp/links"

    if ! awk '{ print $2, $4 }' "$tmp/links" | sort -u | tsort >/dev/null 2>"$tmp/tsort"; then
        # The folders of the loops tsort found, each once.
        local loop
        loop=" $(grep -v 'input contains a loop' "$tmp/tsort" | sed 's/^tsort: //' | awk '!seen[$0]++' | tr '\n' ' ')"
        fail "the folder link graph has a cycle:$loop"
        # One symbol for each link between those folders.
        awk '!seen[$2 " " $4]++' "$tmp/links" | while read -r sym from obj to; do
            [[ "$loop" == *" $from "* && "$loop" == *" $to "* ]] && echo "  $from -> $to: $obj needs $(c++filt "$sym")"
        done
    fi
    rm -rf "$tmp"
}

if [ "${1:-}" = --links ]; then
    linkCheck "$(cd "$2" && pwd)"
    [ $status -eq 0 ] && echo "Links kept."
    exit $status
fi

src=$(cd "$1/src" && pwd)
build=$(cd "$2" && pwd)

edges=$(cd "$src" && find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | sort | while read -r f; do
    from=$(folderOf "$f")
    grep -oE '^#include "[^"]+"' "$f" | sed -E 's/^#include "(.*)"$/\1/' | while read -r inc; do
        [ -e "$src/$inc" ] || continue # a header beside a test or generated
        to=$(folderOf "$inc")
        [ "$from" != "$to" ] && echo "$from $to $f $inc"
    done
done)

echo "Folder include graph (from -> to: files):"
echo "$edges" | awk 'NF { k = $1 " -> " $2; n[k]++ } END { for (k in n) print "  " k ": " n[k] }' | sort

while read -r from to file inc; do
    [ -n "$from" ] || continue
    if isCore "$from" && ! isCore "$to"; then
        fail "$file includes $inc: the core includes nothing above it"
    fi
done <<<"$edges"

if ! echo "$edges" | awk 'NF { print $1, $2 }' | sort -u | tsort >/dev/null 2>"$build/layers-tsort.txt"; then
    fail "the folder include graph has a cycle: $(cat "$build/layers-tsort.txt")"
fi

commands=$build/compile_commands.json
[ -f "$commands" ] || fail "no $commands (CMAKE_EXPORT_COMPILE_COMMANDS)"
for f in $(cd "$src" && find . -name '*.cpp' | sed 's#^\./##'); do
    [ "$f" = main.cpp ] && continue
    line=$(grep -F "\"command\"" "$commands" | grep -F -- "-c $src/$f\"" | head -n 1)
    if [ -z "$line" ]; then
        fail "src/$f is in no library's source list"
        continue
    fi
    if isCore "$(folderOf "$f")"; then
        case $line in
        *CMakeFiles/quillex_core.dir/*) ;;
        *) fail "src/$f is not built in quillex_core" ;;
        esac
        case $line in
        *QtGui* | *QtWidgets*) fail "src/$f is compiled with a Qt Gui or Widgets include path" ;;
        esac
    else
        case $line in
        *CMakeFiles/quillex_core.dir/*) fail "src/$f is a UI file built in quillex_core" ;;
        esac
    fi
done

needed=$(readelf -d "$build/tests/tst_documentCore" 2>/dev/null | grep NEEDED)
[ -n "$needed" ] || fail "cannot read tests/tst_documentCore"
if echo "$needed" | grep -qE 'libQt6(Gui|Widgets)'; then
    fail "tst_documentCore links Qt Gui: $(echo "$needed" | grep -oE 'libQt6[A-Za-z]+' | tr '\n' ' ')"
fi

# The objects of the program's own libraries and of main.cpp.
linkCheck "$build"/CMakeFiles/*.dir

[ $status -eq 0 ] && echo "Layers kept."
exit $status
