#!/usr/bin/env bash
# The document owns its edits: no file of the line editor, the window or the
# menu changes the line store, the current line, the changed flag, the undo
# history or the journal itself; each calls a primitive of the core's
# LineDocument instead (core/document.h).
set -uo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$ROOT" || exit 1

pattern='vntLines\s*(\[[^]]*\])?\s*=[^=]|vntLines\.(insert|remove|removeAt|append|clear|list)\b'
pattern+='|\bInsertItems?\(|\bRemoveItem\(|\bReplaceLines\('
pattern+='|editHistory::(Record|Undo|Redo|Reset|MarkSaved|Apply)\b|recoveryJournal::'
pattern+='|\bblnChanged\s*=[^=]|\bintLine\s*([-+*/]?=[^=]|\+\+|--)|(\+\+|--)\s*intLine'

found="$(grep -rnE "$pattern" src/editor src/menu src/window)"
if [ -n "$found" ]; then
    echo "FAIL: the UI changes the document itself instead of through LineDocument:"
    echo "$found"
    exit 1
fi
echo "PASS: src/editor, src/menu and src/window change the document only through its primitives"
