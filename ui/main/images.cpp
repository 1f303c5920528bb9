#include "ui/main/images.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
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

// One of the program's images as an icon, drawn at the size asked for the first time that size is asked for
// (and kept): a picture no window shows is never drawn. In the modes it was not drawn for, the style derives
// it from the Normal picture (a disabled button's grey), as for an icon made of pixmaps.
class SvgIconEngine : public QIconEngine {
public:
    enum class Look {
        Colour,     // the drawing itself in the Normal mode
        GreyAtRest, // grey in the Normal mode, in colour in the Active and Selected modes
        ColourBar,  // in colour in the Normal, Active and Selected modes alike
    };
    SvgIconEngine(QString name, QList<QSize> sizes, Look look)
        : m_name(std::move(name)), m_sizes(std::move(sizes)), m_look(look) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty())
            return {};
        const quint64 key =
            (quint64(mode) << 40) | (quint64(quint32(size.width())) << 20) | quint32(size.height());
        if (const auto cached = m_cache.constFind(key); cached != m_cache.cend())
            return *cached;
        QPixmap made = draw(size, mode);
        m_cache.insert(key, made);
        return made;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }
    QIconEngine *clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("sorbek-svg"); }

private:
    QPixmap draw(const QSize &size, QIcon::Mode mode) {
        const bool colourInMode = mode == QIcon::Active || mode == QIcon::Selected;
        switch (m_look) {
        case Look::GreyAtRest:
            if (mode == QIcon::Normal)
                return QPixmap::fromImage(greyed(render(m_name, size)));
            if (colourInMode)
                return QPixmap::fromImage(render(m_name, size));
            break;
        case Look::ColourBar:
            if (mode == QIcon::Normal || colourInMode)
                return QPixmap::fromImage(render(m_name, size));
            break;
        case Look::Colour:
            if (mode == QIcon::Normal)
                return QPixmap::fromImage(render(m_name, size));
            break;
        }
        // What an icon of pixmaps does for a mode it has no picture for: the style's look of that mode.
        const QPixmap normal = pixmap(size, QIcon::Normal, QIcon::Off);
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style() ? QApplication::style()->generatedIconPixmap(mode, normal, &option)
                                     : normal;
    }

    QString m_name;
    QList<QSize> m_sizes;
    Look m_look;
    QHash<quint64, QPixmap> m_cache;
};

QIcon lazyIcon(const QString &name, QList<QSize> sizes, SvgIconEngine::Look look) {
    return QIcon(new SvgIconEngine(name, std::move(sizes), look));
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
        icons.append(lazyIcon(QLatin1String(file), {kListSize, kListSize * 2}, SvgIconEngine::Look::Colour));
    return ImageList(kListSize, std::move(icons));
}

QIcon emblemIcon() {
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append(QSize(side, side));
    return lazyIcon(QStringLiteral("emblem.svg"), sizes, SvgIconEngine::Look::Colour);
}

QIcon translateButtonIcon() {
    return lazyIcon(QStringLiteral("translate.svg"), {kBarSize, kBarSize * 2},
                    SvgIconEngine::Look::ColourBar);
}

QIcon keyboardButtonIcon() {
    return lazyIcon(QStringLiteral("keyboard.svg"), {kBarSize, kBarSize * 2},
                    SvgIconEngine::Look::GreyAtRest);
}

QIcon webSearchButtonIcon() {
    return lazyIcon(QStringLiteral("websearch.svg"), {kBarSize, kBarSize * 2},
                    SvgIconEngine::Look::GreyAtRest);
}

} // namespace images
