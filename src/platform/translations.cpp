#include "platform/translations.h"

namespace platform {
void loadTranslations() {}
} // namespace platform
