#include "core/mdlPublic.h"

namespace mdlPublic {

void ResetState()
{
    vntLines.clear();
    intLine = 0;
    strFileName.clear();
    blnChanged = kFalse;
    blnLock = kFalse;
    intAnchor = 0;
    knownFile.reset();
    udtTextForm = TextForm();
}

} // namespace mdlPublic
