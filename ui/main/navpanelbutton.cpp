/*
 * Paints a small push button by hand, picking its look afresh on every repaint. Enter and leave
 * events only flip `m_hot` and request an update; `paintEvent` then asks `face()` for the current
 * state, takes that face's two gradient colours and fills the background row by row. The bottom
 * line goes over the gradient, and an icon or, failing that, the caption goes on top. The
 * constructor fixes the caption font and colour that painting later reads back.
 */
#include "ui/main/navpanelbutton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kBands = 32;
constexpr int kImageLeft = 4;
constexpr QSize kImageSize(16, 16);
constexpr int kCaptionCellHeight = 24;
const char *const kCaptionFamily = "Palatino Linotype";

// Blends each channel linearly: `t` = 0 gives `from`, 1 gives `to`. Alpha is not passed, so the
// result is opaque.
QColor mix(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}
} // namespace

NavPanelButton::NavPanelButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    resize(23, 26);
    QFont font(QString::fromLatin1(kCaptionFamily));
    font.setPixelSize(pixelSizeForCellHeight(font.family(), kCaptionCellHeight));
    font.setBold(false);
    setFont(font);
    setIconSize(kImageSize);
    // Captions are dark on the light faces whatever the desktop's colour scheme.
    QPalette pal = palette();
    // The Disabled group is left out, so a disabled caption keeps its inherited colour, which
    // `paintEvent` picks by group.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::ButtonText, Qt::black);
    setPalette(pal);
}

int NavPanelButton::pixelSizeForCellHeight(const QString &family, int cellHeight) {
    // A character cell is ascent plus descent; fonts differ in how much of it the em takes.
    QFont probe(family);
    probe.setPixelSize(cellHeight);
    const qreal height = QFontMetricsF(probe).ascent() + QFontMetricsF(probe).descent();
    if (height <= 0)
        return cellHeight;
    // Scales the probe size by wanted over measured height: for a cell of 24 that measures 32, 24
    // * 24 / 32 gives 18. The floor of 1 keeps the size valid for `setPixelSize`.
    return std::max(1, static_cast<int>(std::lround(cellHeight * cellHeight / height)));
}

QSize NavPanelButton::sizeHint() const {
    return {23, 26};
}

NavPanelButton::Face NavPanelButton::face() const {
    // isDown() holds only while the pointer that pressed the button is still on it.
    if (isDown())
        return Face::Pressed;
    // Reached only when not down, so a press wins over hovering.
    return m_hot ? Face::Hot : Face::Normal;
}

QColor NavPanelButton::gradientTop(Face face) {
    switch (face) {
    case Face::Hot:
        return QColor(0xFF, 0xFB, 0xDB);
    case Face::Pressed:
        return QColor(0xDD, 0x9F, 0x38);
    case Face::Normal:
        break;
    }
    return QColor(0xCD, 0xE2, 0xF7);
}

QColor NavPanelButton::gradientBottom(Face face) {
    switch (face) {
    case Face::Hot:
        return QColor(0xFB, 0xC8, 0x5F);
    case Face::Pressed:
        return QColor(0xEA, 0xE2, 0xBB);
    case Face::Normal:
        break;
    }
    return QColor(0x80, 0xA0, 0xF3);
}

QColor NavPanelButton::bottomLineColour() {
    return QColor(0x80, 0x80, 0x80);
}

void NavPanelButton::enterEvent(QEnterEvent *event) {
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavPanelButton::leaveEvent(QEvent *event) {
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavPanelButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const Face current = face();
    const QColor top = gradientTop(current);
    const QColor bottom = gradientBottom(current);
    const int h = height();
    const int w = width();

    // The gradient in 32 even bands, as the pane style paints it, rather than a smooth ramp: each row takes
    // the colour of the band it falls in.
    for (int y = 0; y < h; ++y) {
        // Since `y` < `h`, the band stays within 0 to 31; at height 26, row 13 falls in band 16. A
        // zero height skips the loop and so the division.
        const int band = y * kBands / h;
        painter.fillRect(0, y, w, 1, mix(top, bottom, static_cast<double>(band) / (kBands - 1)));
    }
    painter.fillRect(0, h - 1, w, 1, bottomLineColour());

    if (!icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap image = icon().pixmap(kImageSize, devicePixelRatioF(), mode);
        painter.drawPixmap(kImageLeft, (h - kImageSize.height()) / 2, image);
        // A button with an icon never shows its caption.
        return;
    }
    QFont captionFont = font();
    // Bold goes on a local copy, leaving the widget's own font regular for the other faces.
    captionFont.setBold(current == Face::Hot);
    painter.setFont(captionFont);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
