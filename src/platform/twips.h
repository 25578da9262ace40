// Twips, the design's device-independent unit: 1440 per logical inch.
#pragma once

namespace platform {

// Logical dots per inch of the primary screen (96 when there is none).
double logicalDpi();
// Pixels for a length in twips, and back; rounded to whole pixels.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);

} // namespace platform
