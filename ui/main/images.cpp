#include "ui/main/images.h"

#include <QPainter>
#include <QSvgRenderer>
#include <utility>

// The resources live in a static library, so they must be registered by hand before first use.
static void initImageResources() {
    Q_INIT_RESOURCE(images);
}

ImageList::ImageList(QSize imageSize, QList<QIcon> icons) : m_size(imageSize), m_icons(std::move(icons)) {}

QIcon ImageList::icon(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_icons.at(index);
}

QPixmap ImageList::pixmap(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_icons.at(index).pixmap(m_size, 1.0);
}

namespace images {

namespace {

// The file of each image of `cxImageList1`, in list order.
const char *const kListFiles[] = {
    "letter-che.svg",      "letter-ka.svg",         "letter-ha.svg", "letter-u-macron.svg",
    "letter-i-macron.svg", "letter-ghe-stroke.svg", "emblem.svg",    "backspace.svg",
};

constexpr QSize kListSize(16, 16);
constexpr QSize kBarSize(48, 48);

// An icon holding `name` rendered at `size` and at twice that size for high-density screens.
QIcon iconAt(const QString &name, QSize size) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap = QPixmap::fromImage(render(name, size * scale));
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap, QIcon::Normal);
    }
    return icon;
}

// A bar button image: grey at rest, in colour while the pointer is over it or it is pressed. `greyAtRest`
// false keeps the colour in every mode (Qt would otherwise tint the Selected mode with the highlight colour).
QIcon barIcon(const QString &name, bool greyAtRest) {
    QIcon icon;
    for (int scale : {1, 2}) {
        const QImage colour = render(name, kBarSize * scale);
        QPixmap colourPixmap = QPixmap::fromImage(colour);
        colourPixmap.setDevicePixelRatio(scale);
        QPixmap restPixmap = greyAtRest ? QPixmap::fromImage(greyed(colour)) : colourPixmap;
        restPixmap.setDevicePixelRatio(scale);
        icon.addPixmap(restPixmap, QIcon::Normal);
        icon.addPixmap(colourPixmap, QIcon::Active);
        icon.addPixmap(colourPixmap, QIcon::Selected);
    }
    return icon;
}

} // namespace

QImage render(const QString &name, QSize size) {
    initImageResources();
    QSvgRenderer renderer(QStringLiteral(":/sorbek/images/") + name);
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

QImage greyed(const QImage &image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ImageList cxImageList1() {
    QList<QIcon> icons;
    for (const char *file : kListFiles)
        icons.append(iconAt(QLatin1String(file), kListSize));
    return ImageList(kListSize, std::move(icons));
}

QIcon emblemIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(render(QStringLiteral("emblem.svg"), QSize(side, side))));
    return icon;
}

QIcon translateButtonIcon() {
    return barIcon(QStringLiteral("translate.svg"), false);
}

QIcon keyboardButtonIcon() {
    return barIcon(QStringLiteral("keyboard.svg"), true);
}

QIcon webSearchButtonIcon() {
    return barIcon(QStringLiteral("websearch.svg"), true);
}

} // namespace images
