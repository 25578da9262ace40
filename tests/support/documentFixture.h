// The start of every document-command case: the scripted message box and
// file dialogs with nothing asked or shown yet, no settings file, and a
// document of one empty line shown.
#pragma once

void freshDocument();
