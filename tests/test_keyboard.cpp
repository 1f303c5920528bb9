// The Tajik keyboard window: its buttons, what a click puts into the search box, Backspace, closing,
// placement, and the look of its navigation-pane buttons.
#include "ui/main/images.h"
#include "ui/main/navpanelbutton.h"
#include "ui/main/searchedit.h"
#include "ui/main/tajikkeyboard.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// What had the focus when a keyboard button was clicked.
enum class FocusAt { SearchBox, OtherControl };

// A stand-in for the main window: the search box, another control that can hold the focus, the hidden letter
// field, and the keyboard window it owns.
struct Fixture {
    // Owns the rest of the fixture: the raw pointers below point to children of this window, the
    // keyboard included, and are deleted with it. None of them may be used once the fixture is
    // gone.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SearchEdit *searchBox = nullptr;
    QLineEdit *other = nullptr;
    QLineEdit *letters = nullptr;
    TajikKeyboard *keyboard = nullptr;

    Fixture() {
        auto *layout = new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        other->setObjectName(QStringLiteral("wordList"));
        searchBox = new SearchEdit(window.get());
        // A button's tag picks a letter here counting from 1: tag 1 gives ӯ, tag 4 gives ӣ, tag 6
        // gives ғ. Reordering the string changes what the tagged buttons type.
        letters = new QLineEdit(QStringLiteral("ӯҷқӣҳғ"), window.get());
        // Kept out of the layout and hidden explicitly, because a child that isn't hidden would
        // appear when the window is shown.
        letters->hide();
        layout->addWidget(other);
        layout->addWidget(searchBox);
        keyboard = new TajikKeyboard(searchBox, letters, images::cxImageList1(), window.get());
        window->resize(300, 120);
        // Shown before the main window, so that the main window is the last to be activated.
        keyboard->show();
        window->show();
        window->activateWindow();
        // The test platform activates every window it shows; the keyboard must not keep that.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }))
            qWarning("the stand-in main window did not become active");
    }
};

// The search goes down through nested children, so it finds buttons that sit on the keyboard's
// panel. An unknown name gives null, which callers check where a wrong name should fail cleanly.
NavPanelButton *button(TajikKeyboard *keyboard, const QString &name) {
    return keyboard->findChild<NavPanelButton *>(name);
}

QColor pixel(const QImage &image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// Compares channel by channel, with the tolerance included: with 10, a difference of 10 in red
// still passes and 11 does not, however close green and blue are.
bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Measures the ink of a caption. The limit of 90 lies well below the button's own colours: the
// grey bottom line has a grey value of 128 and the dark end of the normal face about 161, so
// neither is counted.
int darkPixels(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 90 ? 1 : 0;
    return count;
}

// The rectangle enclosing every pixel in which two images of the same size differ.
QRect differingArea(const QImage &a, const QImage &b) {
    // Starts as a null rectangle, which uniting with a pixel simply replaces. Identical images
    // therefore return an empty rectangle, and callers test for that before using its edges.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Paints the widget off screen, so it needn't be shown first. The fixed format without alpha lets
// pixels of two pictures be compared directly.
QImage picture(QWidget *widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Lets the enum travel through the test table as a column type. It has to stand at global scope,
// outside the unnamed namespace, and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(FocusAt)

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs a slot ending in _data with the test of the same name: it fills the table,
    // then the test runs once for each row. Renaming one without the other breaks the pair.
    void click_data();
    void click();
    void lettersAreReadAtEachClick_data();
    void lettersAreReadAtEachClick();
    void buttons_data();
    void buttons();
    void windowMakeUp();
    void buttonsKeepPlaceOnResize();
    void captionIsTheWindowTitle();
    void closeButtonHidesAndTells();
    void programHideIsNoClose();
    void floatPosition();
    void faces_data();
    void faces();
    void hotCaptionIsBold();
    void imageSitsFourPixelsInCentred();
    void captionIsCentred();
};

// The tests below count on how this platform activates and places windows. When this check fails,
// Qt Test runs none of them.
void TestKeyboard::initTestCase() {
    QVERIFY(QGuiApplication::platformName() == QLatin1String("offscreen"));
}

void TestKeyboard::click_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selectionStart"); // -1: no selection
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<FocusAt>("focus");
    QTest::addColumn<bool>("keyboardActive"); // desktops that activate the keyboard window on a click
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("expected");
    // How many times textChanged must be emitted by the click. One means the text is replaced in a
    // single step; zero means it is left alone.
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("expectedCursor");

    struct Row {
        const char *name;
        const char *text;
        int cursor;
        int selectionStart;
        int selectionLength;
        FocusAt focus;
        const char *button;
        const char *expected;
        int changes;
        int expectedCursor;
    };
    const auto box = FocusAt::SearchBox;
    const auto other = FocusAt::OtherControl;
    // Letter buttons append at the end whatever the caret or selection: дом with о selected
    // becomes домн, not днм. Backspace depends on the focus. In the search box it edits at the
    // caret, so китоб with ит selected becomes коб with the caret at 1; from another control it
    // empties the box. Where a row has a selection, its cursor equals the selection's end, since
    // that is where selecting leaves the caret.
    const Row rows[] = {
        {"сло + Й appends at the end, caret anywhere", "сло", 1, -1, 0, box, "JvNavPanelButton1", "слой", 1,
         4},
        {"сло + Й from another control", "сло", 3, -1, 0, other, "JvNavPanelButton1", "слой", 1, 4},
        {"empty + tag 1 gives ӯ", "", 0, -1, 0, box, "JvNavPanelButton4", "ӯ", 1, 1},
        {"дом with о selected + Н gives домн, selection gone", "дом", 2, 1, 1, box, "JvNavPanelButton8",
         "домн", 1, 4},
        {"Ё gives a small ё", "", 0, -1, 0, box, "JvNavPanelButton9", "ё", 1, 1},
        {"Ш gives a small ш", "ка", 0, -1, 0, other, "JvNavPanelButton6", "каш", 1, 3},
        {"Ӣ button, tag 4", "к", 1, -1, 0, box, "JvNavPanelButton32", "кӣ", 1, 2},
        {"Қ button, tag 3", "", 0, -1, 0, box, "JvNavPanelButton3", "қ", 1, 1},
        {"Ҷ button, tag 2", "", 0, -1, 0, box, "JvNavPanelButton27", "ҷ", 1, 1},
        {"Ғ button, tag 6", "", 0, -1, 0, box, "JvNavPanelButton7", "ғ", 1, 1},
        {"Ҳ button, tag 5", "", 0, -1, 0, box, "JvNavPanelButton11", "ҳ", 1, 1},
        {"Backspace, box focused, caret at end of кит", "кит", 3, -1, 0, box, "JvNavPanelButton21", "ки", 1,
         2},
        {"Backspace, box focused, caret after к", "кит", 1, -1, 0, box, "JvNavPanelButton21", "ит", 1, 0},
        {"Backspace, box focused, selection goes", "китоб", 3, 1, 2, box, "JvNavPanelButton21", "коб", 1, 1},
        {"Backspace, empty box focused: nothing", "", 0, -1, 0, box, "JvNavPanelButton21", "", 0, 0},
        {"Backspace from another control clears китоб", "китоб", 2, -1, 0, other, "JvNavPanelButton21", "", 1,
         0},
    };
    // The same sixteen rows run twice, because the results must not depend on whether the desktop
    // activates the keyboard window on a click.
    for (const bool keyboardActive : {false, true}) {
        for (const Row &row : rows) {
            // The suffix keeps the names of the two passes apart. Qt Test copies the name, so this
            // local array may go at the end of the loop body.
            const QByteArray name = QByteArray(row.name) + (keyboardActive ? ", keyboard window active" : "");
            QTest::newRow(name.constData())
                << QString::fromUtf8(row.text) << row.cursor << row.selectionStart << row.selectionLength
                << row.focus << keyboardActive << QString::fromLatin1(row.button)
                << QString::fromUtf8(row.expected) << row.changes << row.expectedCursor;
        }
    }
}

// Sets up text, focus, caret and selection, clicks one button, and checks the search box.
// Whichever control or window was active before, the click must end with the main window active,
// the focus in the search box and nothing selected.
void TestKeyboard::click() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(FocusAt, focus);
    QFETCH(bool, keyboardActive);
    QFETCH(QString, buttonName);
    QFETCH(QString, expected);
    QFETCH(int, changes);
    QFETCH(int, expectedCursor);

    Fixture f;
    f.searchBox->setText(text);
    if (focus == FocusAt::SearchBox)
        f.searchBox->setFocus(Qt::MouseFocusReason);
    else
        f.other->setFocus(Qt::MouseFocusReason);
    // Comes after the focus change, so that focusing cannot move the caret, and before the
    // selection, because placing the caret drops any selection.
    f.searchBox->setCursorPosition(cursor);
    if (selectionStart >= 0)
        f.searchBox->setSelection(selectionStart, selectionLength);
    // Confirms the starting point: a focus that never arrived would turn a search box row into the
    // other-control case, and Backspace would be tested for the wrong behaviour.
    QCOMPARE(f.searchBox->hasFocus(), focus == FocusAt::SearchBox);
    if (keyboardActive) {
        // Showing a window is what activates it on the test platform.
        f.keyboard->hide();
        // The fixture has already shown the keyboard, and showing a visible window again does
        // nothing, hence the hide before it.
        f.keyboard->show();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == f.keyboard; }));
        // Asks the window which child it remembers as focused. hasFocus() would be false for both
        // controls here, since the main window is no longer the active one.
        QCOMPARE(f.window->focusWidget(),
                 focus == FocusAt::SearchBox ? static_cast<QWidget *>(f.searchBox) : f.other);
    }

    // Created after the set-up, so that the setText above is not counted among the changes.
    QSignalSpy changed(f.searchBox, &QLineEdit::textChanged);
    NavPanelButton *b = button(f.keyboard, buttonName);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    // Activation may arrive later through the event loop, and hasFocus() below can only be true
    // once the main window is active again.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == f.window.get(); }));

    QCOMPARE(f.searchBox->text(), expected);
    QCOMPARE(changed.count(), changes);
    QVERIFY(f.searchBox->hasFocus());
    QCOMPARE(f.searchBox->cursorPosition(), expectedCursor);
    QVERIFY(!f.searchBox->hasSelectedText());
}

// A null letterString or caption means that the fixture's value is left as it is. The box starts
// with к, so each expected text is к plus what the button added.
void TestKeyboard::lettersAreReadAtEachClick_data() {
    QTest::addColumn<QString>("letterString");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // This button has tag 1, so it takes the first letter of the new string: к becomes кa.
    QTest::newRow("changed letter string") << "abcdef"
                                           << "JvNavPanelButton4" << QString() << "кa";
    // Tag 4 with only three letters in the string: к must stay as it is.
    QTest::newRow("tag past the end adds nothing") << "ӯҷқ"
                                                   << "JvNavPanelButton32" << QString() << "к";
    QTest::newRow("changed caption, lower-cased") << QString() << "JvNavPanelButton1"
                                                  << "Q"
                                                  << "кq";
    // Ӯ lies outside ASCII, so lower-casing that knew only A to Z would leave it a capital.
    QTest::newRow("caption lower-cased by Unicode") << QString() << "JvNavPanelButton6"
                                                    << "Ӯ"
                                                    << "кӯ";
}

void TestKeyboard::lettersAreReadAtEachClick() {
    QFETCH(QString, letterString);
    QFETCH(QString, buttonName);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    Fixture f;
    f.searchBox->setText(QStringLiteral("к"));
    // Tests for null, not for empty, so that a row could also ask for an empty string. Both
    // changes are made after the keyboard was built, so values remembered from its construction
    // would give the old letter.
    if (!letterString.isNull())
        f.letters->setText(letterString);
    if (!caption.isNull())
        button(f.keyboard, buttonName)->setText(caption);
    QTest::mouseClick(button(f.keyboard, buttonName), Qt::LeftButton);
    QCOMPARE(f.searchBox->text(), expected);
}

// The rows stand in screen order. The gaps are uneven: 7 to 33 is 26 pixels, 33 to 61 is 28, so
// positions cannot be computed from an index. The image number does not follow the tag either: tag
// 1 shows image 3, tag 2 image 0.
void TestKeyboard::buttons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("image"); // -1: a caption button
    QTest::newRow("Й") << "JvNavPanelButton1" << 7 << 0 << "Й" << -1;
    QTest::newRow("Ӣ") << "JvNavPanelButton32" << 33 << 4 << "" << 4;
    QTest::newRow("Ӯ") << "JvNavPanelButton4" << 61 << 1 << "" << 3;
    QTest::newRow("Қ") << "JvNavPanelButton3" << 88 << 3 << "" << 1;
    QTest::newRow("Ҷ") << "JvNavPanelButton27" << 115 << 2 << "" << 0;
    QTest::newRow("Ё") << "JvNavPanelButton9" << 142 << 0 << "Ё" << -1;
    QTest::newRow("Н") << "JvNavPanelButton8" << 169 << 0 << "Н" << -1;
    QTest::newRow("Ғ") << "JvNavPanelButton7" << 196 << 6 << "" << 5;
    QTest::newRow("Ш") << "JvNavPanelButton6" << 223 << 0 << "Ш" << -1;
    QTest::newRow("Ҳ") << "JvNavPanelButton11" << 248 << 5 << "" << 2;
    // Has tag 0 and an empty caption, so unlike the letter buttons it has neither a letter
    // position nor a caption to type.
    QTest::newRow("Backspace") << "JvNavPanelButton21" << 276 << 0 << "" << 7;
}

void TestKeyboard::buttons() {
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, tag);
    QFETCH(QString, caption);
    QFETCH(int, image);
    Fixture f;
    NavPanelButton *b = button(f.keyboard, name);
    QVERIFY(b);
    QCOMPARE(b->parentWidget(), f.keyboard->dxDP);
    QCOMPARE(b->geometry(), QRect(left, 4, 23, 26));
    // A click must not move the focus to the button, since what Backspace does depends on which
    // control holds it.
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QCOMPARE(b->property("Tag").toInt(), tag);
    QCOMPARE(b->text(), caption);
    // Picture buttons have no text, so this name is all that assistive tools can read out.
    QVERIFY(!b->accessibleName().isEmpty());
    if (image < 0) {
        QVERIFY(b->icon().isNull());
    } else {
        // Asked for at 16 by 16 and a pixel ratio of 1, to match the listed picture without
        // scaling. Both are then converted to one format, because images of different formats
        // don't compare as equal.
        const QImage shown = b->icon().pixmap(QSize(16, 16), 1.0).toImage();
        const QImage listed = images::cxImageList1().pixmap(image).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), listed.convertToFormat(QImage::Format_ARGB32));
    }
    // The list of buttons runs left to right.
    const auto all = f.keyboard->buttons();
    // As many as the rows in buttons_data; a button added to the keyboard needs a row there and a
    // new count here.
    QCOMPARE(all.size(), 11);
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1]->x() < all[i]->x());
}

void TestKeyboard::windowMakeUp() {
    Fixture f;
    QCOMPARE(f.keyboard->objectName(), QStringLiteral("dxFDP"));
    QCOMPARE(f.keyboard->dxDP->objectName(), QStringLiteral("dxDP"));
    QVERIFY(f.keyboard->isWindow());
    QCOMPARE(f.keyboard->windowType(), Qt::Tool);
    QCOMPARE(f.keyboard->parentWidget(), f.window.get());
    QCOMPARE(f.keyboard->windowTitle(), QStringLiteral("Таджикская клавиатура"));
    QCOMPARE(f.keyboard->dxDP->property("Caption").toString(), QStringLiteral("Таджикская клавиатура"));
    QCOMPARE(f.keyboard->size(), QSize(305, 34));
    QCOMPARE(f.keyboard->dxDP->geometry(), QRect(0, 0, 305, 34));
    const QImage panel = picture(f.keyboard->dxDP);
    // Both points lie outside the buttons, which cover x 7 to 298 and y 4 to 29, so they show the
    // panel's own background.
    QCOMPARE(pixel(panel, 2, 2), QColor(Qt::white));
    QCOMPARE(pixel(panel, 300, 31), QColor(Qt::white));
}

// The panel follows the window's size while the buttons keep their geometry.
void TestKeyboard::buttonsKeepPlaceOnResize() {
    Fixture f;
    QList<QRect> before;
    for (auto *b : f.keyboard->buttons())
        before.append(b->geometry());
    f.keyboard->resize(420, 80);
    // The panel may take the new size only once events are processed; comparing earlier could pass
    // before the resize had reached the buttons.
    QVERIFY(QTest::qWaitFor([&] { return f.keyboard->dxDP->size() == QSize(420, 80); }));
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(f.keyboard->buttons().at(i)->geometry(), before.at(i));
}

void TestKeyboard::captionIsTheWindowTitle() {
    Fixture f;
    // setProperty returns true only for a property declared in the class, so this also shows that
    // Caption is a real property and not one made up on the spot.
    QVERIFY(f.keyboard->dxDP->setProperty("Caption", QStringLiteral("Tajik keyboard")));
    QCOMPARE(f.keyboard->windowTitle(), QStringLiteral("Tajik keyboard"));
}

void TestKeyboard::closeButtonHidesAndTells() {
    Fixture f;
    QSignalSpy closed(f.keyboard, &TajikKeyboard::closedByUser);
    QVERIFY(f.keyboard->isVisible());
    // close() goes through the close event, as a click on the window's close button does, and
    // returns true when the window accepted it.
    QVERIFY(f.keyboard->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.keyboard->isVisible());
    // Hidden, not destroyed: it can be shown again.
    f.keyboard->show();
    QVERIFY(f.keyboard->isVisible());
}

// The counterpart of the test above: hiding from code sends no close event, so the signal has to
// come from closing and not from the window becoming hidden.
void TestKeyboard::programHideIsNoClose() {
    Fixture f;
    QSignalSpy closed(f.keyboard, &TajikKeyboard::closedByUser);
    f.keyboard->hide();
    QCOMPARE(closed.count(), 0);
}

void TestKeyboard::floatPosition() {
    Fixture f;
    f.keyboard->hide();
    // A second keyboard, never shown so far, to see the default position. The fixture's window is
    // its parent and deletes it.
    auto *fresh = new TajikKeyboard(f.searchBox, f.letters, images::cxImageList1(), f.window.get());
    QCOMPARE(fresh->pos(), QPoint(688, 808));
    fresh->setFloatPosition(QPoint(120, 340));
    fresh->show();
    QVERIFY(QTest::qWaitForWindowExposed(fresh));
    QCOMPARE(fresh->frameGeometry().topLeft(), QPoint(120, 340));
    // The two coordinates are set one at a time, and each must leave the other alone: (120, 340)
    // becomes (120, 500), then (-60, 500). The negative left is kept, not pulled back onto the
    // screen.
    fresh->setProperty("FloatTop", 500);
    fresh->setProperty("FloatLeft", -60);
    QCOMPARE(fresh->frameGeometry().topLeft(), QPoint(-60, 500));
    QCOMPARE(fresh->floatLeft(), -60);
    QCOMPARE(fresh->floatTop(), 500);
}

// The colours are the two ends of the face's vertical gradient. The pressed row is also hot, as a
// real press happens with the pointer over the button.
void TestKeyboard::faces_data() {
    QTest::addColumn<bool>("hot");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::newRow("normal") << false << false << QColor(0xCD, 0xE2, 0xF7) << QColor(0x80, 0xA0, 0xF3);
    QTest::newRow("pointer over") << true << false << QColor(0xFF, 0xFB, 0xDB) << QColor(0xFB, 0xC8, 0x5F);
    QTest::newRow("pressed") << true << true << QColor(0xDD, 0x9F, 0x38) << QColor(0xEA, 0xE2, 0xBB);
}

void TestKeyboard::faces() {
    QFETCH(bool, hot);
    QFETCH(bool, down);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    NavPanelButton b;
    b.resize(23, 26);
    if (hot) {
        // The button is never shown and no real pointer exists, so the enter event is sent by hand
        // to make it hot.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&b, &enter);
    }
    b.setDown(down);
    const QImage image = picture(&b);
    QCOMPARE(image.size(), QSize(23, 26));
    // Left edge, middle and right edge: the gradient and the grey bottom line run the full width,
    // with no side border.
    for (int x : {0, 11, 22}) {
        QCOMPARE(pixel(image, x, 0), top);
        QCOMPARE(pixel(image, x, 25), QColor(0x80, 0x80, 0x80));
        // The last row above the grey line is within two bands' steps of the bottom colour.
        QVERIFY2(near(pixel(image, x, 24), bottom, 10), qPrintable(pixel(image, x, 24).name()));
    }
    // 32 bands over 26 rows: each row one colour, rows going monotonically from top to bottom colour, in
    // steps.
    int previousDistance = 0;
    QSet<QRgb> rowColours;
    // Stops before row 25, the grey line, which is not part of the gradient.
    for (int y = 0; y < 25; ++y) {
        const QColor c = pixel(image, 3, y);
        rowColours.insert(c.rgb());
        // Columns 3 and 20 must agree, which is what makes a row one colour.
        QCOMPARE(pixel(image, 20, y), c);
        // The sum of the three channel differences from the top colour. For the normal face it
        // grows from 0 towards 147 (77 red, 66 green, 4 blue); neighbouring rows may be equal, but
        // it may never shrink.
        const int distance = std::abs(c.red() - top.red()) + std::abs(c.green() - top.green()) +
                             std::abs(c.blue() - top.blue());
        QVERIFY(distance >= previousDistance);
        previousDistance = distance;
    }
    // Up to five of the 25 rows may repeat a colour through rounding; far fewer colours would mean
    // coarser bands.
    QVERIFY(rowColours.size() >= 20);
}

void TestKeyboard::hotCaptionIsBold() {
    // Builds a new button for each state, so no hover or press carries over, and returns the ink
    // of its caption. Bold strokes are wider and so give more dark pixels.
    auto captioned = [](bool hot, bool down) {
        NavPanelButton b;
        b.resize(23, 26);
        b.setText(QStringLiteral("Ш"));
        if (hot) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&b, &enter);
        }
        b.setDown(down);
        return darkPixels(picture(&b));
    };
    const int normal = captioned(false, false);
    // Shows that the caption is drawn and dark enough to be counted; the comparisons below rest on
    // that.
    QVERIFY(normal > 0);
    QVERIFY2(captioned(true, false) > normal, "bold under the pointer");
    // Regular again while pressed: no more ink than the normal face (the faces' edges may differ by a pixel).
    const int pressed = captioned(true, true);
    QVERIFY2(pressed < captioned(true, false) && std::abs(pressed - normal) <= 3,
             qPrintable(QString::number(pressed)));
}

void TestKeyboard::imageSitsFourPixelsInCentred() {
    NavPanelButton blank;
    blank.resize(23, 26);
    NavPanelButton withImage;
    withImage.resize(23, 26);
    withImage.setIcon(images::cxImageList1().icon(ImageList::Backspace));
    // The two buttons differ only in the icon, so the face cancels out and what remains is the
    // area the picture covers.
    const QRect drawn = differingArea(picture(&blank), picture(&withImage));
    QVERIFY(!drawn.isEmpty());
    // The 16-pixel picture starts 4 pixels from the left and is centred in height: (26 - 16) / 2 =
    // 5. Containment is tested, not equality, because transparent edges of the picture leave no
    // difference.
    QVERIFY2(QRect(4, 5, 16, 16).contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(drawn.x())
                                                                 .arg(drawn.y())
                                                                 .arg(drawn.width())
                                                                 .arg(drawn.height())));
    // Containment alone would also accept a shrunken picture; this holds it to nearly full size.
    QVERIFY(drawn.width() >= 14 && drawn.height() >= 14);
}

void TestKeyboard::captionIsCentred() {
    NavPanelButton blank;
    blank.resize(23, 26);
    NavPanelButton captioned;
    captioned.resize(23, 26);
    captioned.setText(QStringLiteral("Н"));
    const QRect drawn = differingArea(picture(&blank), picture(&captioned));
    QVERIFY(!drawn.isEmpty());
    const int leftMargin = drawn.left();
    // right() is the last column covered, and the last column of a 23-pixel button is 22. A letter
    // over columns 7 to 15 has margins of 7 and 7; over 6 to 14 they are 6 and 8, which the
    // tolerance of 2 still accepts.
    const int rightMargin = 22 - drawn.right();
    QVERIFY2(std::abs(leftMargin - rightMargin) <= 2,
             qPrintable(QString::number(leftMargin) + "/" + QString::number(rightMargin)));
    // One line: the caption's height is that of a letter, well inside the button.
    QVERIFY(drawn.height() < 22);
}

// Creates a QApplication, which the widgets here need. The moc include below has to follow, as the
// test class is declared in this source file.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
