/*
 * Builds the About window at fixed pixel positions and paints its banner. The constructor creates
 * the widgets as children of the dialog, so Qt deletes them with it, and calls onCreate last, when
 * all of them exist. The banner waits for showEvent, which draws it to the size of Image1 and
 * keeps it for later showings.
 */
#include "ui/about/fabout.h"

#include "ui/about/hyperlinkfield.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
// The product banner, drawn rather than shipped as a picture: a dark-blue band with the product name.
QPixmap banner(const QSize &size) {
    // A new pixmap holds undefined pixels; the gradient fill below covers the whole of it before
    // anything else is drawn.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0x0B, 0x2A, 0x5B));
    g.setColorAt(1, QColor(0x1F, 0x5F, 0xA8));
    p.fillRect(pixmap.rect(), g);
    // An open book on the left.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 255, 255, 40));
    // With Image1 65 high, h is 37, so the sides of the book run from y 17 to 51.
    const int top = 14, h = size.height() - 28;
    QPainterPath book;
    book.moveTo(40, top + 4);
    book.cubicTo(32, top, 20, top, 14, top + 3);
    book.lineTo(14, top + h);
    book.cubicTo(20, top + h - 3, 32, top + h - 3, 40, top + h + 1);
    book.cubicTo(48, top + h - 3, 60, top + h - 3, 66, top + h);
    book.lineTo(66, top + 3);
    book.cubicTo(60, top, 48, top, 40, top + 4);
    // The outline is back at the top of the spine by now; this last stroke draws the spine itself
    // down to the bottom edge.
    book.lineTo(40, top + h + 1);
    p.drawPath(book);
    QFont f(QStringLiteral("Palatino Linotype"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The book ends at x 66, so the name starts clear of it at 84.
    p.drawText(QRect(84, 0, size.width() - 90, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("СорбекTj"));
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0xD8, 0xE6, 0xF8));
    p.drawText(QRect(0, 0, size.width() - 12, size.height() - 8), Qt::AlignBottom | Qt::AlignRight,
               QStringLiteral("тоҷикӣ — русский"));
    return pixmap;
}

// The parent owns the label, and grey changes the text colour of this one label only. The size
// follows the text and the font at the time of the call, so a later change of font needs another
// adjustSize(), as for Label5.
QLabel *label(QWidget *parent, const char *name, const QString &text, QPoint at, bool grey = false) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    if (grey) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        l->setPalette(p);
    }
    l->adjustSize();
    return l;
}
} // namespace

TfrmAbout::TfrmAbout(const Links &links, const std::function<void(TfrmAbout *)> &onCreate, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе..."));
    setProperty("Tag", 0);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Client width 410; the window is 314 high with its title bar, which leaves 284 for the client area.
    setFixedSize(410, 284);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 410, 65);
    // The banner is drawn when the window is first shown (showEvent): most runs never open this window, and
    // start-up should not wait for a picture nobody sees.

    Label5 = label(this, "Label5", QStringLiteral("СорбекTj"), {14, 76});
    QFont bold = Label5->font();
    bold.setBold(true);
    bold.setPointSize(10);
    Label5->setFont(bold);
    Label5->adjustSize();
    Label6 = label(this, "Label6", QStringLiteral("Версия:"), {36, 98}, true);
    // SORBEK_VERSION has to expand to a string literal, because QStringLiteral works on it at
    // compile time.
    Label7 = label(this, "Label7", QStringLiteral(SORBEK_VERSION), {80, 98});
    Label8 = label(this, "Label8", QStringLiteral("Сайт:"), {53, 123}, true);
    cxhyprlnkdt1 = new HyperlinkField(HyperlinkField::Kind::Web, links.site, this);
    cxhyprlnkdt1->setObjectName(QStringLiteral("cxhyprlnkdt1"));
    cxhyprlnkdt1->setGeometry(83, 120, 120, 18);
    Label9 = label(this, "Label9", QStringLiteral("Техподдержка:"), {4, 141}, true);
    cxHyperLinkEdit3 = new HyperlinkField(HyperlinkField::Kind::Mail, links.supportEmail, this);
    cxHyperLinkEdit3->setObjectName(QStringLiteral("cxHyperLinkEdit3"));
    // The field ends at x 174 (84 + 90), just where Label11 begins, so a wider one would overlap
    // it.
    cxHyperLinkEdit3->setGeometry(84, 137, 90, 18);
    Label11 = label(this, "Label11", QStringLiteral("Telegram"), {174, 141}, true);
    Label10 = label(this, "Label10", QStringLiteral("Разработчик:"), {12, 157}, true);
    cxHyperLinkEdit2 = new HyperlinkField(HyperlinkField::Kind::Mail, links.developerEmail, this);
    cxHyperLinkEdit2->setObjectName(QStringLiteral("cxHyperLinkEdit2"));
    cxHyperLinkEdit2->setGeometry(84, 154, 99, 18);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The box ends at y 232, 3 px above Bevel1. The text wraps at 395 px, and a longer translation
    // that needs more than 57 px of height is cut off.
    Label1->setGeometry(10, 175, 395, 57);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    Label1->setFont(arial);
    Label1->setText(QStringLiteral(
        "Внимание! Данная программа защищена законами об авторских правах. Незаконное воспроизведение или "
        "распространение программы или любой её части влечёт гражданскую и уголовную ответственность."));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(2, 235, 405, 2);

    Button2 = new QPushButton(QStringLiteral("Ок"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(324, 249, 81, 26);
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);

    // Calling an empty function would throw, so the test lets a caller pass none.
    if (onCreate)
        onCreate(this); // FormCreate
}

void TfrmAbout::showEvent(QShowEvent *event) {
    // Showing the window again comes through here too, and the null test skips the drawing then.
    if (Image1->pixmap().isNull())
        Image1->setPixmap(banner(Image1->size()));
    QDialog::showEvent(event);
}
