// Where the keyboard window hangs relative to the main window. Pure arithmetic on screen rectangles (outer
// frames); nothing here looks at a real window or screen. Snapping a dragged window to the edges of the work
// area is left to the window manager: Qt learns of a move only after it happened, and moving the window again
// from there would fight the window manager's own drag (and cannot work at all on Wayland).
#pragma once

#include <QPoint>
#include <QRect>

namespace placement {

// After the main window was resized: the keyboard's frame goes one pixel below the main frame's bottom edge
// and 40 pixels left of its left edge.
QPoint keyboardPositionAfterResize(const QRect &mainFrame);

// Before any other change of the main window's placement is applied: one pixel below the main frame as it
// was, 30 pixels left of it. Takes the frame before the change, not the one the change announces.
QPoint keyboardPositionBeforePlacementChange(const QRect &mainFrameBefore);

} // namespace placement
