// Where the keyboard window hangs relative to the main window, and how a moved window snaps to the work area.
// Pure arithmetic on screen rectangles (outer frames); nothing here looks at a real window or screen.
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

// Where a window proposed at `proposedFrame` lands once its edges snap to the work area of its monitor.
// The edges are examined left, top, right, bottom; an edge less than `distance` pixels from the same edge of
// the work area (on either side of it) is put flush with it. Right and bottom use the proposed frame's size.
QPoint snapToWorkArea(const QRect &proposedFrame, const QRect &workArea, int distance = 10);

} // namespace placement
