// Giving memory the program has freed back to the system at once.
#pragma once

namespace platform {

// After a large document is dropped: the C library keeps freed blocks in
// the middle of its heap for later use, which leaves the old document's
// size resident until the program ends.
void returnFreedMemory();

} // namespace platform
