#include "ui/main/placement.h"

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

} // namespace placement
