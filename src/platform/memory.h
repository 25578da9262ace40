// Whether a large piece of memory can be had now, asked before handing Qt a
// job that would need it: Qt's text layout and clipboard do not survive
// running out of memory, our own code does.
#pragma once

#include <QtGlobal>

namespace platform {

// True when `bytes` more could be mapped now (the address-space limit and
// the kernel's overcommit rule allowing). Nothing stays mapped.
bool memoryAvailable(qsizetype bytes);

} // namespace platform
