// Qt's own Japanese translations, so that standard dialogs speak Japanese.
#pragma once

namespace platform {
// Installs qtbase_ja on the running application; silent when it is missing.
void loadTranslations();
} // namespace platform
