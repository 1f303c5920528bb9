// The images of the keyboard, the tray and the button bar: sizes, colours, and grey until the pointer comes.
#include "ui/main/images.h"

#include <QApplication>
#include <QTest>

namespace {
// The pixel checks read one format, 32 bits with colour not multiplied by alpha, so two images
// compare equal by what they show and not by how their pixmaps happen to be stored.
QImage argb(const QPixmap &pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The highest HSV saturation among the pixels that are mostly opaque.
int maxSaturation(const QImage &image) {
    // An image with no pixel above alpha 200 gives 0, the same as a purely grey one, so a low
    // result alone does not prove that something was drawn.
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 200)
                most = std::max(most, QColor::fromRgba(p).hsvSaturation());
        }
    return most;
}

// The threshold here is half coverage, lower than the 200 used for colours: a smoothed edge pixel
// counts towards the area once it is more than half opaque.
int opaquePixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

// Mean colour of the mostly opaque pixels.
QColor meanColour(const QImage &image) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) <= 200)
                continue;
            r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
        }
    // With no pixel counted the result is an invalid QColor, which avoids dividing by zero. The
    // means are cut to whole numbers.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row and reads its columns with QFETCH.
class TestImages : public QObject {
    Q_OBJECT
private slots:
    void listHoldsEightSmallImages();
    void lettersAreDarkOnTransparent_data();
    void lettersAreDarkOnTransparent();
    void emblemAndBackspaceColours();
    void outOfRangeIsNull();
    void emblemIconHasDesktopSizes();
    void barIcons_data();
    void barIcons();
    void greyedKeepsLightnessAndAlpha();
};

void TestImages::listHoldsEightSmallImages() {
    const ImageList list = images::cxImageList1();
    QCOMPARE(list.count(), 8);
    QCOMPARE(list.imageSize(), QSize(16, 16));
    // Holds the images already visited, so each one is compared with all those before it and a
    // picture repeated at two indexes is caught.
    QList<QImage> seen;
    for (int i = 0; i < list.count(); ++i) {
        const QPixmap pixmap = list.pixmap(i);
        QCOMPARE(pixmap.size(), QSize(16, 16));
        QVERIFY(pixmap.hasAlphaChannel());
        const QImage image = argb(pixmap);
        QVERIFY2(opaquePixels(image) >= 20, qPrintable(QString::number(i)));
        QVERIFY2(!seen.contains(image), qPrintable(QStringLiteral("image %1 repeats another").arg(i)));
        seen.append(image);
        // High-density screens get a sharp copy.
        QCOMPARE(list.icon(i).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    }
}

void TestImages::lettersAreDarkOnTransparent_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("Ҷ") << int(ImageList::LetterChe);
    QTest::newRow("Қ") << int(ImageList::LetterKa);
    QTest::newRow("Ҳ") << int(ImageList::LetterHa);
    QTest::newRow("Ӯ") << int(ImageList::LetterUMacron);
    QTest::newRow("Ӣ") << int(ImageList::LetterIMacron);
    QTest::newRow("Ғ") << int(ImageList::LetterGheStroke);
}

void TestImages::lettersAreDarkOnTransparent() {
    QFETCH(int, index);
    const QImage image = argb(images::cxImageList1().pixmap(index));
    // The bottom right corner is not checked, so a letter's tail may reach into it.
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
    // The HSV value is the largest of the three channels, so below 80 means that mean red, green
    // and blue are all below 80.
    QVERIFY(meanColour(image).value() < 80);
    // A glyph, not a filled block: much of the cell stays clear.
    QVERIFY(opaquePixels(image) < 16 * 16 / 2);
}

void TestImages::emblemAndBackspaceColours() {
    const ImageList list = images::cxImageList1();
    const QColor emblem = meanColour(argb(list.pixmap(ImageList::Emblem)));
    // A mean of (30, 90, 160) passes, since 160 is above 30 + 40 and above 90; (130, 90, 160)
    // fails, since 160 is not above 170.
    QVERIFY2(emblem.blue() > emblem.red() + 40 && emblem.blue() > emblem.green(), qPrintable(emblem.name()));
    QVERIFY(emblem.value() < 200);
    const QImage backspace = argb(list.pixmap(ImageList::Backspace));
    // The sampled points are tied to the 16 by 16 drawing: moving the shape or the arrow by a
    // pixel or two means choosing new points here.
    const QColor edge(backspace.pixel(8, 2));
    QVERIFY2(edge.blue() > 150 && edge.red() < 120, qPrintable(edge.name()));
    const QColor arrow(backspace.pixel(5, 8)); // the arrow's head, pointing left
    QVERIFY2(arrow.red() > 220 && arrow.green() > 220 && arrow.blue() > 220, qPrintable(arrow.name()));
    QCOMPARE(qAlpha(backspace.pixel(0, 0)), 0); // round, not square
}

void TestImages::outOfRangeIsNull() {
    const ImageList list = images::cxImageList1();
    // The valid indexes run from 0 to 7, so -1 and 8 are the nearest wrong ones on either side.
    QVERIFY(list.pixmap(-1).isNull());
    QVERIFY(list.pixmap(8).isNull());
    QVERIFY(list.icon(8).isNull());
}

void TestImages::emblemIconHasDesktopSizes() {
    const QIcon icon = images::emblemIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

void TestImages::barIcons_data() {
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<bool>("greyAtRest");
    QTest::newRow("Перевести, always in colour") << images::translateButtonIcon() << false;
    QTest::newRow("Тадж..., grey at rest") << images::keyboardButtonIcon() << true;
    QTest::newRow("Google, grey at rest") << images::webSearchButtonIcon() << true;
}

void TestImages::barIcons() {
    QFETCH(QIcon, icon);
    QFETCH(bool, greyAtRest);
    // The ratio of 1.0 is given outright so that the size is 48 pixels whatever the screen's own
    // scale.
    const QImage normal = argb(icon.pixmap(QSize(48, 48), 1.0, QIcon::Normal));
    const QImage active = argb(icon.pixmap(QSize(48, 48), 1.0, QIcon::Active));
    const QImage pressed = argb(icon.pixmap(QSize(48, 48), 1.0, QIcon::Selected));
    QCOMPARE(normal.size(), QSize(48, 48));
    QVERIFY(opaquePixels(normal) > 48 * 48 / 4);
    QVERIFY2(maxSaturation(active) > 120, "colour under the pointer");
    QCOMPARE(pressed, active);
    if (greyAtRest) {
        // The limit is 3 and not 0 to allow for rounding: a pixel of (128, 128, 129) is grey to
        // the eye but has a saturation of 255 * 1 / 129, about 2.
        QVERIFY2(maxSaturation(normal) <= 3, qPrintable(QString::number(maxSaturation(normal))));
        QVERIFY(normal != active);
    } else {
        QCOMPARE(normal, active);
    }
    QCOMPARE(icon.pixmap(QSize(48, 48), 2.0, QIcon::Active).size(), QSize(96, 96));
}

void TestImages::greyedKeepsLightnessAndAlpha() {
    QImage colour(2, 1, QImage::Format_ARGB32);
    colour.setPixel(0, 0, qRgba(200, 40, 40, 255));
    colour.setPixel(1, 0, qRgba(0, 0, 255, 0));
    const QImage grey = images::greyed(colour).convertToFormat(QImage::Format_ARGB32);
    const QRgb p = grey.pixel(0, 0);
    // qGray weighs the channels as (11 * 200 + 16 * 40 + 5 * 40) / 32, which is 95, so all three
    // channels must come out as 95.
    QCOMPARE(qRed(p), qGray(200, 40, 40));
    QCOMPARE(qGreen(p), qRed(p));
    QCOMPARE(qBlue(p), qRed(p));
    QCOMPARE(qAlpha(p), 255);
    // Only the alpha of the clear pixel matters, since its colour is never seen.
    QCOMPARE(qAlpha(grey.pixel(1, 0)), 0);
}

// Pixmaps and icons need a GUI application object, which this main creates before the tests run.
QTEST_MAIN(TestImages)
#include "test_images.moc"
