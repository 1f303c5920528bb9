#include "ui/main/tajikkeyboard.h"

#include "ui/main/images.h"
#include "ui/main/navpanelbutton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Таджикская клавиатура");
constexpr QSize kClientSize(305, 34);
constexpr QPoint kInitialFloatPosition(688, 808);
constexpr int kButtonTop = 4;
constexpr QSize kButtonSize(23, 26);

enum class Handler { CaptionLetter, TaggedLetter, Backspace };

struct ButtonSpec {
    NavPanelButton *TajikKeyboard::*member;
    const char *name;
    int left;
    const char *caption; // caption buttons only
    int image;           // image buttons only, else -1
    int tag;
    Handler handler;
    const char *accessibleName;
};

const QString kLetterDescription = QStringLiteral("Добавляет букву в конец поля поиска");

// Left to right. Tags of the tagged letters are 1-based positions in the letter string "ӯҷқӣҳғ".
const ButtonSpec kButtons[] = {
    {&TajikKeyboard::JvNavPanelButton1, "JvNavPanelButton1", 7, "Й", -1, 0, Handler::CaptionLetter,
     "Буква й"},
    {&TajikKeyboard::JvNavPanelButton32, "JvNavPanelButton32", 33, nullptr, ImageList::LetterIMacron, 4,
     Handler::TaggedLetter, "Таджикская буква и с чертой"},
    {&TajikKeyboard::JvNavPanelButton4, "JvNavPanelButton4", 61, nullptr, ImageList::LetterUMacron, 1,
     Handler::TaggedLetter, "Таджикская буква у с чертой"},
    {&TajikKeyboard::JvNavPanelButton3, "JvNavPanelButton3", 88, nullptr, ImageList::LetterKa, 3,
     Handler::TaggedLetter, "Таджикская буква ка с хвостиком"},
    {&TajikKeyboard::JvNavPanelButton27, "JvNavPanelButton27", 115, nullptr, ImageList::LetterChe, 2,
     Handler::TaggedLetter, "Таджикская буква че с хвостиком"},
    {&TajikKeyboard::JvNavPanelButton9, "JvNavPanelButton9", 142, "Ё", -1, 0, Handler::CaptionLetter,
     "Буква ё"},
    {&TajikKeyboard::JvNavPanelButton8, "JvNavPanelButton8", 169, "Н", -1, 0, Handler::CaptionLetter,
     "Буква н"},
    {&TajikKeyboard::JvNavPanelButton7, "JvNavPanelButton7", 196, nullptr, ImageList::LetterGheStroke, 6,
     Handler::TaggedLetter, "Таджикская буква гэ с чертой"},
    {&TajikKeyboard::JvNavPanelButton6, "JvNavPanelButton6", 223, "Ш", -1, 0, Handler::CaptionLetter,
     "Буква ш"},
    {&TajikKeyboard::JvNavPanelButton11, "JvNavPanelButton11", 248, nullptr, ImageList::LetterHa, 5,
     Handler::TaggedLetter, "Таджикская буква ха с хвостиком"},
    {&TajikKeyboard::JvNavPanelButton21, "JvNavPanelButton21", 276, nullptr, ImageList::Backspace, 0,
     Handler::Backspace, "Удалить символ"},
};

} // namespace

KeyboardPanel::KeyboardPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dxDP"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void KeyboardPanel::setCaption(const QString &caption) {
    m_caption = caption;
    if (QWidget *frame = window(); frame != this)
        frame->setWindowTitle(caption);
}

TajikKeyboard::TajikKeyboard(QLineEdit *searchBox, QLineEdit *letterField, const ImageList &images,
                             QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::CustomizeWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_searchBox(searchBox), m_letterField(letterField) {
    // A letter pad: clicking it must leave the window the user types in active.
    setObjectName(QStringLiteral("dxFDP"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(kClientSize);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dxDP = new KeyboardPanel(this);
    layout->addWidget(dxDP);
    dxDP->setCaption(kCaption);

    for (const ButtonSpec &entry : kButtons) {
        auto *button = new NavPanelButton(dxDP);
        button->setObjectName(QLatin1String(entry.name));
        button->setGeometry(QRect(QPoint(entry.left, kButtonTop), kButtonSize));
        button->setTag(entry.tag);
        if (entry.caption)
            button->setText(QString::fromUtf8(entry.caption));
        else
            button->setIcon(images.icon(entry.image));
        button->setAccessibleName(QString::fromUtf8(entry.accessibleName));
        button->setAccessibleDescription(entry.handler == Handler::Backspace
                                             ? QStringLiteral("Удаляет символ перед курсором в поле поиска")
                                             : kLetterDescription);
        this->*entry.member = button;
        switch (entry.handler) {
        case Handler::CaptionLetter:
            connect(button, &NavPanelButton::clicked, this,
                    [this, button] { JvNavPanelButton1Click(button); });
            break;
        case Handler::TaggedLetter:
            connect(button, &NavPanelButton::clicked, this,
                    [this, button] { JvNavPanelButton4Click(button); });
            break;
        case Handler::Backspace:
            connect(button, &NavPanelButton::clicked, this,
                    [this, button] { JvNavPanelButton21Click(button); });
            break;
        }
    }
    setFloatPosition(kInitialFloatPosition);
}

QList<NavPanelButton *> TajikKeyboard::buttons() const {
    QList<NavPanelButton *> out;
    for (const ButtonSpec &entry : kButtons)
        out.append(this->*entry.member);
    return out;
}

void TajikKeyboard::JvNavPanelButton1Click(NavPanelButton *sender) {
    if (sender)
        appendLetter(sender->text().toLower());
}

void TajikKeyboard::JvNavPanelButton4Click(NavPanelButton *sender) {
    if (!sender)
        return;
    // Read at each click: a language switch may change the letter string.
    const QString letters = m_letterField->text();
    const int position = sender->tag();
    if (position < 1 || position > letters.size())
        return;
    appendLetter(letters.at(position - 1));
}

void TajikKeyboard::JvNavPanelButton21Click(NavPanelButton *) {
    if (focusSearchBox()) {
        // Focus from another control selects the whole text. While the main window is still being activated
        // the box has not seen that focus change yet, so the selection is made here as well.
        m_searchBox->selectAll();
    }
    // No system keyboard stream to post to: the key goes straight to the box, which treats it as typed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QCoreApplication::sendEvent(m_searchBox, &press);
}

void TajikKeyboard::appendLetter(const QString &letter) {
    // At the end, whatever the caret or the selection: one change of the text, so one search.
    m_searchBox->setText(m_searchBox->text() + letter);
    focusSearchBox();
    m_searchBox->setCursorPosition(static_cast<int>(m_searchBox->text().size()));
    m_searchBox->deselect();
}

bool TajikKeyboard::focusSearchBox() {
    QWidget *mainWindow = m_searchBox->window();
    const bool fromElsewhere = mainWindow->focusWidget() != m_searchBox;
    mainWindow->activateWindow();
    m_searchBox->setFocus(Qt::OtherFocusReason);
    return fromElsewhere;
}

void TajikKeyboard::setFloatPosition(QPoint frameTopLeft) {
    // For a window, move() places the outer frame, also before the window system knows the frame's size.
    move(frameTopLeft);
}

int TajikKeyboard::floatLeft() const {
    return frameGeometry().left();
}

int TajikKeyboard::floatTop() const {
    return frameGeometry().top();
}

void TajikKeyboard::setFloatLeft(int left) {
    setFloatPosition(QPoint(left, floatTop()));
}

void TajikKeyboard::setFloatTop(int top) {
    setFloatPosition(QPoint(floatLeft(), top));
}

void TajikKeyboard::closeEvent(QCloseEvent *event) {
    // Closing only hides: the window lives as long as the main window.
    event->accept();
    hide();
    emit closedByUser();
}
