// The main window's pictures: the eight 16 x 16 images of `cxImageList1`, the program's emblem in every size
// the desktop asks for, and the three 48 x 48 images of the button bar. Drawn from the program's own SVG
// resources; needs a QGuiApplication. Building is cheap and repeatable; callers may keep what they get.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

// A fixed list of small images addressed by index, as the keyboard buttons and the tray icon use them.
class ImageList {
public:
    // The order of `cxImageList1`.
    enum Index {
        LetterChe = 0,       // Ҷ
        LetterKa = 1,        // Қ
        LetterHa = 2,        // Ҳ
        LetterUMacron = 3,   // Ӯ
        LetterIMacron = 4,   // Ӣ
        LetterGheStroke = 5, // Ғ
        Emblem = 6,
        Backspace = 7,
    };

    ImageList(QSize imageSize, QList<QIcon> icons);

    int count() const { return static_cast<int>(m_icons.size()); }
    QSize imageSize() const { return m_size; }
    // The image at `index` as an icon (also sharp on high-density screens); a null icon out of range.
    QIcon icon(int index) const;
    // The image at `index` at the list's size, 32-bit with alpha; a null pixmap out of range.
    QPixmap pixmap(int index) const;

private:
    QSize m_size;
    QList<QIcon> m_icons;
};

namespace images {

// The eight images of `cxImageList1`.
ImageList cxImageList1();

// The program's emblem for the window, the tray and the desktop entry, in sizes from 16 to 256 pixels.
QIcon emblemIcon();

// Button-bar images, 48 x 48. "Перевести" is in colour in every mode; the keyboard and web-search images are
// grey in the Normal mode and in colour in the Active (pointer over) and Selected (pressed) modes.
QIcon translateButtonIcon();
QIcon keyboardButtonIcon();
QIcon webSearchButtonIcon();

// Renders one of the program's SVG images ("emblem.svg", ...) at `size` pixels; a null image when it is
// unknown.
QImage render(const QString &name, QSize size);

// The same picture in grey tones: each pixel's lightness kept, its colour dropped, its alpha unchanged.
QImage greyed(const QImage &image);

} // namespace images
