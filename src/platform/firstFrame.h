// Work a start can leave until the strip's first frame is on screen.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace platform {

// Runs then from the event loop once window's first frame has been drawn
// (its window exposed and painted); straight from the event loop when the
// window is not shown by then. A window shown but never exposed (a window
// system that keeps it off screen) runs it after a short wait. Nothing runs
// once context is gone.
void afterFirstFrame(QWidget* window, QObject* context, std::function<void()> then);

} // namespace platform
