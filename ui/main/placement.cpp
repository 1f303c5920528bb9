#include "ui/main/placement.h"

#include <cstdlib>

namespace placement {

namespace {
// The keyboard hangs with a one-pixel gap under the main frame.
int keyboardTop(const QRect &mainFrame) {
    return mainFrame.top() + mainFrame.height() + 1;
}
} // namespace

QPoint keyboardPositionAfterResize(const QRect &mainFrame) {
    return {mainFrame.left() - 40, keyboardTop(mainFrame)};
}

QPoint keyboardPositionBeforePlacementChange(const QRect &mainFrameBefore) {
    return {mainFrameBefore.left() - 30, keyboardTop(mainFrameBefore)};
}

QPoint snapToWorkArea(const QRect &proposedFrame, const QRect &workArea, int distance) {
    int x = proposedFrame.x();
    int y = proposedFrame.y();
    const int width = proposedFrame.width();
    const int height = proposedFrame.height();
    // Right and bottom edges are exclusive here (x + width), as the work area's are (left + width).
    const int areaRight = workArea.x() + workArea.width();
    const int areaBottom = workArea.y() + workArea.height();

    if (std::abs(x - workArea.x()) < distance)
        x = workArea.x();
    if (std::abs(y - workArea.y()) < distance)
        y = workArea.y();
    if (std::abs(x + width - areaRight) < distance)
        x = areaRight - width;
    if (std::abs(y + height - areaBottom) < distance)
        y = areaBottom - height;
    return {x, y};
}

} // namespace placement
