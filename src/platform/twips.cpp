/*
 * Converts lengths using the primary screen's vertical logical DPI, read anew on each call.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platform {

double logicalDpi()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen())
            return s->logicalDotsPerInchY();
    }
    return 96.0;
}

int twipsToPixels(double twips)
{
    // At 96 DPI, 100 twips give 6.67, hence 7 pixels, which convert back to 105.
    return int(std::lround(twips * logicalDpi() / 1440.0));
}

double pixelsToTwips(int pixels)
{
    return pixels * 1440.0 / logicalDpi();
}

} // namespace platform
