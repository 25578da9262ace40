// Running out of memory: what the user is told, and whether the document is
// still known to be as it was.
#pragma once

#include <QString>

namespace outOfMemory {

// "メモリが不足しています。", then what could not be done, in a stop-icon box
// through the installed view.
void Report(const QString& what);

// False once a failure left the document in a state no handler could put
// back; the program should then not go on as if nothing happened.
bool DocumentIntact();
void DocumentTorn();

} // namespace outOfMemory
