// One change of the document, as undo keeps it and the journal writes it: a
// run of text replaced, line breaks included, and where the caret was.
#pragma once

#include "core/lineArray.h"

namespace editHistory {

// Where the caret was: the line and the selection in it (anchor = caret when
// nothing is selected).
struct Place {
    int line = 0;
    int anchor = 0;
    int caret = 0;
    bool operator==(const Place&) const = default;
};

// From (line, column) on, the text removed gave way to the text inserted;
// each is held as its pieces between line breaks, so { "" } is no text and
// { "", "" } one line break.
struct Edit {
    int line = 0;
    int column = 0;
    LineArray removed { QString() };
    LineArray inserted { QString() };
    Place before;
    Place after;
    // Typed text, which a following key may extend (a run of typing, a run of
    // Backspaces or of Deletes is one step).
    bool typing = false;
};

} // namespace editHistory
