#!/bin/bash
# The layers as the build must keep them:
# - the folder include graph of src/ has no cycle, and the core (src/core,
#   src/platform/base) includes nothing outside itself;
# - every source file of src/ is built, the core's in quillex_core, whose
#   compile flags hold no Qt Gui or Widgets include path;
# - a test of the core (tst_documentCore) links no Qt Gui.
# Usage: layers.sh SOURCE_DIR BUILD_DIR. Prints the folder graph.
set -u
src=$(cd "$1/src" && pwd)
build=$(cd "$2" && pwd)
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

[ $status -eq 0 ] && echo "Layers kept."
exit $status
