// The article card window driven as a user would: its design values, the viewer's behaviour,
// the key handling that sends the user back to the search box, filling by code, closing.
#include "ui/card/articledocument.h"
#include "ui/card/articlesource.h"
#include "ui/card/articleviewer.h"
#include "ui/card/cardform.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <map>
#include <memory>

namespace {

QString longArticle() {
    QStringList lines;
    for (int i = 0; i < 80; ++i) {
        lines << QStringLiteral("alpha line %1").arg(i);
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Stands in for the data module: a few rows by code, and a log of the codes asked for.
class FakeArticleSource : public ArticleSource {
public:
    // The code is logged before the lookup, so misses show up in asked as well as hits.
    std::optional<ArticleRecord> locateByCode(const QString &code) override {
        asked << code;
        const auto it = rows.find(code);
        if (it == rows.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    // A linear scan in code order: if two rows share a headword, the smaller code wins. A row
    // whose headword is null never matches, and nothing is logged in asked.
    std::optional<QString> codeOfHeadword(const QString &headword) override {
        for (const auto &[code, record] : rows)
            if (record.wrd == headword)
                return code;
        return std::nullopt;
    }

    std::map<QString, ArticleRecord> rows;
    QStringList asked;
};

// Records what the card would have shown in message boxes.
class MessageRecorder {
public:
    // Installing the hook returns the one before it, which the destructor puts back. The hook is
    // static to the card class, so recorders must end in the reverse order of their creation.
    MessageRecorder() {
        m_previous = TCardFrm::setMessageBoxHook([this](QWidget *parent, const QString &text) {
            parents << parent;
            texts << text;
        });
    }
    ~MessageRecorder() { TCardFrm::setMessageBoxHook(m_previous); }
    // The installed lambda holds this recorder's address, and a copy would restore the previous
    // hook a second time. Deleting the copy operations also rules out moves.
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // Filled in step with texts: entry i of both lists comes from the same message.
    QList<QWidget *> parents;
    QStringList texts;

private:
    TCardFrm::MessageBoxHook m_previous;
};

// A stand-in main window: a search box that takes the focus when the card asks for it.
struct SearchWindow {
    // The layout and the search box become children of window, which deletes them with itself;
    // searchBox is a plain pointer that is valid as long as this object lives.
    SearchWindow() {
        window.setObjectName(QStringLiteral("searchWindow"));
        auto *layout = new QVBoxLayout(&window);
        searchBox = new QLineEdit(&window);
        layout->addWidget(searchBox);
        window.move(20, 20);
        window.resize(200, 60);
        window.show();
    }

    // Activation may complete later, and until then the search box is just the widget its window
    // remembers for focus. Callers therefore wait for the window to become active before they read
    // QApplication::focusWidget().
    void takeFocus() {
        window.activateWindow();
        searchBox->setFocus(Qt::OtherFocusReason);
    }

    QWidget window;
    QLineEdit *searchBox = nullptr;
};

// Takes the RTF format as the sign of a copy, so plain text alone does not count. The clipboard is
// shared by the whole process, which is why the tests that look at it clear it first.
bool clipboardHasCopy() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasFormat(QStringLiteral("text/rtf"));
}

// The search runs from the start of the document and ignores case, so the first match becomes the
// viewer's selection. A failed QVERIFY here is recorded as a failure but returns from this helper
// alone; the calling test goes on.
void selectText(ArticleViewer *viewer, const QString &text) {
    QTextCursor found = viewer->document()->find(text);
    QVERIFY(!found.isNull());
    viewer->setTextCursor(found);
}

} // namespace

// Every test builds its own card, so what carries over between tests is process-wide state such as
// the clipboard and the message box hook. Qt Test runs the slots in the order declared and uses a
// slot ending in _data to fill the table for the slot of the same name.
class TestCardWindow : public QObject {
    Q_OBJECT

private slots:
    void designValues();
    void geometryOnScreen();
    void viewerFollowsResize();
    void viewerSettings();
    void viewerIsTheOnlyFocusStopAndTakesFocusOnActivation();
    void toolbarButtonsAreInert();

    void keysGoBackToTheSearchBox_data();
    void keysGoBackToTheSearchBox();
    void windowKeysGoBackToTheSearchBox_data();
    void windowKeysGoBackToTheSearchBox();
    void copyPutsUnicodeAndRtfOnTheClipboard();

    void rightClickRemovesTheSelectionWithoutAMenu();
    void doubleClickSelectsAWord();
    void selectionSurvivesLosingTheFocus();

    void fillLaysOutAtOnce();
    void clearThenFillStartsAtTheTop();
    void fillinRv_data();
    void fillinRv();
    void closeOnlyHides();
    void referencesAreFollowedByKeyboardAndMouse();
    void referenceToAMissingHeadwordSaidInTheCard();
};

// The card is never shown here: these values must hold straight after construction, before a
// platform window or a layout pass exists.
void TestCardWindow::designValues() {
    TCardFrm card;
    QCOMPARE(QString::fromLatin1(card.metaObject()->className()), QStringLiteral("TCardFrm"));
    QCOMPARE(card.objectName(), QStringLiteral("CardFrm"));
    QCOMPARE(card.windowTitle(), QStringLiteral("CardFrm"));
    QCOMPARE(card.property("Tag").toInt(), 1);
    QCOMPARE(card.tag(), TCardFrm::kCardTag);
    QVERIFY(card.isWindow());
    QVERIFY(!card.isVisible());
    // Tests and callers may hold the card by value or by an owning pointer, so closing must not
    // delete it. Without the quit attribute, closing the card does not count towards ending the
    // application.
    QVERIFY(!card.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!card.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!(card.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!card.isModal());

    auto *toolBar = card.findChild<QToolBar *>(QStringLiteral("TntToolBar1"));
    QVERIFY(toolBar != nullptr);
    QVERIFY(!toolBar->isMovable());
    auto *toggle = card.findChild<QToolButton *>(QStringLiteral("TntToolButton1"));
    auto *push = card.findChild<QToolButton *>(QStringLiteral("TntToolButton2"));
    QVERIFY(toggle != nullptr && push != nullptr);
    QVERIFY(toggle->isCheckable());
    QVERIFY(!push->isCheckable());
    // Both buttons must be blank and carry no action, so a click has nothing to trigger; the
    // toggle's checked state is the one thing that may change.
    for (QToolButton *button : {toggle, push}) {
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->icon().isNull());
        QVERIFY(button->toolTip().isEmpty());
        QVERIFY(button->defaultAction() == nullptr);
        QVERIFY(button->autoRaise());
    }
    auto *viewer = card.findChild<ArticleViewer *>(QStringLiteral("RV"));
    QVERIFY(viewer != nullptr);
    // Lookup by object name and the accessor must lead to the same viewer, because the other tests
    // use the accessor.
    QCOMPARE(viewer, card.viewer());
    QCOMPARE(card.document(), viewer->document());
}

// The window has to be exposed before anything is measured: the platform window and its frame
// margins do not exist earlier.
void TestCardWindow::geometryOnScreen() {
    TCardFrm card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const QMargins frame = card.windowHandle()->frameMargins();
    QVERIFY2(!frame.isNull(), "the offscreen platform reports a frame; without one the client size is used");
    // This is the outer rectangle including the decorations, so the client area is smaller by the
    // margins just read. The two checks below are in client coordinates and take their width from
    // the card.
    QCOMPARE(card.frameGeometry(), QRect(240, 279, 407, 254));

    auto *toolBar = card.findChild<QToolBar *>(QStringLiteral("TntToolBar1"));
    QCOMPARE(toolBar->geometry(), QRect(0, 0, card.width(), 29));
    for (const char *name : {"TntToolButton1", "TntToolButton2"}) {
        QCOMPARE(card.findChild<QToolButton *>(QString::fromLatin1(name))->width(), 23);
    }
    // The viewer starts where the 29 pixel toolbar ends and fills the rest of the client area.
    QCOMPARE(card.viewer()->geometry(), QRect(0, 29, card.width(), card.height() - 29));
}

// At a height of 420 the toolbar keeps its 29 pixels and the viewer gets 420 - 29 = 391. The check
// follows the resize with no event loop in between.
void TestCardWindow::viewerFollowsResize() {
    TCardFrm card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.resize(600, 420);
    QCOMPARE(card.viewer()->geometry(), QRect(0, 29, 600, 391));
}

void TestCardWindow::viewerSettings() {
    TCardFrm card;
    ArticleViewer *viewer = card.viewer();
    QVERIFY(viewer->isReadOnly());
    // An exact match: neither keyboard selection nor Qt's own link handling is switched on.
    QCOMPARE(viewer->textInteractionFlags(), Qt::TextSelectableByMouse);
    QCOMPARE(viewer->frameShadow(), QFrame::Sunken);
    // A sunken shadow draws nothing when the shape is NoFrame, so both have to be checked.
    QVERIFY(viewer->frameShape() != QFrame::NoFrame);
    QCOMPARE(viewer->lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(viewer->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(viewer->viewport()->backgroundRole(), QPalette::Base);
    QCOMPARE(card.document()->documentMargin(), 5.0);
    QCOMPARE(card.document()->defaultTextOption().tabStopDistance(), 48.0);

    const QPalette colours = viewer->palette();
    // The selection must look the same in an inactive window, since most keys send the user to the
    // search box while the card stays open beside it.
    QCOMPARE(colours.color(QPalette::Inactive, QPalette::Highlight),
             colours.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(colours.color(QPalette::Inactive, QPalette::HighlightedText),
             colours.color(QPalette::Active, QPalette::HighlightedText));
    // The rule is drawn through the layout's dark shade, which the viewer maps to the text colour.
    const QPalette documentColours = viewer->documentPalette();
    QCOMPARE(documentColours.color(QPalette::Active, QPalette::Dark),
             colours.color(QPalette::Active, QPalette::Text));
}

// The focus must land in the viewer with no click, both on first activation and after a trip to
// another window.
void TestCardWindow::viewerIsTheOnlyFocusStopAndTakesFocusOnActivation() {
    SearchWindow search;
    TCardFrm card;
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QCOMPARE(QApplication::focusWidget(), card.viewer());

    QList<QWidget *> stops;
    for (QWidget *child : card.findChildren<QWidget *>()) {
        // Visibility is asked relative to the card, so a child hidden inside it is left out. The
        // bit test accepts any policy that includes Tab, such as StrongFocus, and rejects NoFocus
        // and ClickFocus.
        if (child->isVisibleTo(&card) && (child->focusPolicy() & Qt::TabFocus)) {
            stops << child;
        }
    }
    QCOMPARE(stops, QList<QWidget *>{card.viewer()});

    search.takeFocus();
    QVERIFY(QTest::qWaitForWindowActive(&search.window));
    QCOMPARE(QApplication::focusWidget(), search.searchBox);
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QCOMPARE(QApplication::focusWidget(), card.viewer());
}

void TestCardWindow::toolbarButtonsAreInert() {
    TCardFrm card;
    card.fill(QStringLiteral("head"), QStringLiteral("alpha beta"));
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    // The selection is made before the clicks so that a button which cleared it or took the focus
    // would be noticed below.
    selectText(card.viewer(), QStringLiteral("beta"));
    const QString before = card.document()->toRawText();
    QSignalSpy requests(&card, &TCardFrm::focusSearchBoxRequested);

    auto *toggle = card.findChild<QToolButton *>(QStringLiteral("TntToolButton1"));
    auto *push = card.findChild<QToolButton *>(QStringLiteral("TntToolButton2"));
    // Two clicks bring the toggle back to unchecked, which shows it really switches; the push
    // button is not checkable and stays unchecked after its click.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QTest::mouseClick(push, Qt::LeftButton);
    QVERIFY(!push->isChecked());

    QCOMPARE(card.document()->toRawText(), before);
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("beta"));
    QCOMPARE(requests.count(), 0);
    QCOMPARE(QApplication::focusWidget(), card.viewer());
    QVERIFY(card.isVisible());
}

// Each row gives a key and what it must cause: the number of focus requests, whether the selection
// is copied and whether the article scrolls. Scrolling and copying come on top of the request, not
// instead of it.
void TestCardWindow::keysGoBackToTheSearchBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("requests"); // modifier keys go down first and count as keys of their own
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("scrolls");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << 1 << false << false;
    QTest::newRow("digit") << int(Qt::Key_7) << none << 1 << false << false;
    QTest::newRow("Enter does not reach the window") << int(Qt::Key_Return) << none << 1 << false << false;
    // The keypad modifier is a flag on the event and not a key of its own, so this still makes one
    // request.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1
                                  << false << false;
    QTest::newRow("Escape keeps the card open") << int(Qt::Key_Escape) << none << 1 << false << false;
    // The article in this test has no anchors to step through, so Tab is treated like a letter.
    // With labels or references it walks through those first.
    QTest::newRow("Tab is a key, not a focus move") << int(Qt::Key_Tab) << none << 1 << false << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << none << 1 << false << false;
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << none << 1 << false << false;
    QTest::newRow("Ctrl alone stays in the card") << int(Qt::Key_Control) << none << 0 << false << false;
    QTest::newRow("Down scrolls") << int(Qt::Key_Down) << none << 1 << false << true;
    QTest::newRow("Page Down scrolls") << int(Qt::Key_PageDown) << none << 1 << false << true;
    QTest::newRow("End scrolls") << int(Qt::Key_End) << none << 1 << false << true;
    // The article starts at scroll position 0, so Up has nowhere to go but still counts as a key.
    QTest::newRow("Up at the top stays") << int(Qt::Key_Up) << none << 1 << false << false;
    // Two keys go down, but Ctrl alone makes no request, so the count is 0 + 1 = 1.
    QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1
                                   << true << false;
    QTest::newRow("Ctrl+Insert copies")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << true << false;
    // Here the count is 0 for Ctrl, 1 for Alt and 1 for C, giving 2. The extra Alt makes it a
    // different combination, so the clipboard must stay without a copy.
    QTest::newRow("Ctrl+Alt+C does not copy")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << 2 << false
        << false;
}

void TestCardWindow::keysGoBackToTheSearchBox() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, requests);
    QFETCH(bool, copies);
    QFETCH(bool, scrolls);

    // An earlier row may have left its copy behind, which would make the clipboard checks below
    // meaningless.
    QGuiApplication::clipboard()->clear();
    SearchWindow search;
    TCardFrm card;
    card.fill(QStringLiteral("head"), longArticle());
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QCOMPARE(QApplication::focusWidget(), card.viewer());
    selectText(card.viewer(), QStringLiteral("alpha line 0"));
    QScrollBar *scrollBar = card.viewer()->verticalScrollBar();
    // Without a scroll range the rows that expect scrolling could not pass, and starting at 0 lets
    // a value above 0 stand for "has scrolled".
    QVERIFY(scrollBar->maximum() > 0);
    QCOMPARE(scrollBar->value(), 0);

    QList<bool> copiedAtRequest;
    // The slot runs inside the emit, while the key is still being handled. Each call adds one
    // entry, so the list's size is the number of requests and its values tell whether a copy was
    // already on the clipboard at that moment.
    connect(&card, &TCardFrm::focusSearchBoxRequested, &search.window, [&] {
        copiedAtRequest << clipboardHasCopy();
        search.takeFocus();
    });

    // The key goes to the card's window, where the viewer has the focus.
    QTest::keyClick(card.windowHandle(), Qt::Key(key), modifiers);

    QCOMPARE(copiedAtRequest.size(), requests);
    QCOMPARE(clipboardHasCopy(), copies);
    if (copies) {
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha line 0"));
        // The focus request comes first; the viewer copies after it.
        QCOMPARE(copiedAtRequest.last(), false);
    }
    QCOMPARE(scrollBar->value() > 0, scrolls);
    // The focus moves during the key press, yet the letter or digit itself must not end up in the
    // search box.
    QVERIFY(search.searchBox->text().isEmpty());
    QVERIFY(card.isVisible());
    // This is the focus widget the card remembers for itself, whichever window is active, so
    // reactivating the card returns the focus to the viewer.
    QCOMPARE(card.focusWidget(), card.viewer());
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("alpha line 0"));
    if (requests > 0) {
        // The request activated the other window, which may complete later, so the test waits
        // before asking who has the focus. For Ctrl alone no request came and the viewer must
        // still have it.
        QVERIFY(QTest::qWaitForWindowActive(&search.window));
        QCOMPARE(QApplication::focusWidget(), search.searchBox);
    } else {
        QCOMPARE(QApplication::focusWidget(), card.viewer());
    }
}

void TestCardWindow::windowKeysGoBackToTheSearchBox_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("letter") << int(Qt::Key_A);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    // With the viewer focused, Ctrl alone makes no request; when the window itself receives the
    // key it makes one.
    QTest::newRow("Ctrl counts here") << int(Qt::Key_Control);
}

void TestCardWindow::windowKeysGoBackToTheSearchBox() {
    QFETCH(int, key);
    TCardFrm card;
    // A viewer that cannot take the focus leaves it with the window itself.
    card.viewer()->setEnabled(false);
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    // With its viewer disabled the card may hold the focus itself or leave the application with no
    // focus widget; both mean the key reaches the window.
    QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == &card);

    QSignalSpy requests(&card, &TCardFrm::focusSearchBoxRequested);
    // Press and release are sent apart to show that the press makes the request and the release
    // adds none.
    QTest::keyPress(card.windowHandle(), Qt::Key(key));
    QCOMPARE(requests.count(), 1);
    QTest::keyRelease(card.windowHandle(), Qt::Key(key));
    QCOMPARE(requests.count(), 1);
}

// The same selection must be offered as RTF under two type names, as HTML and as plain text. The
// letters lie outside Latin-1, so a narrowing conversion would show up in the comparison.
void TestCardWindow::copyPutsUnicodeAndRtfOnTheClipboard() {
    QGuiApplication::clipboard()->clear();
    TCardFrm card;
    const QString headword = QString::fromUtf8("ҷӯрғот");
    card.fill(headword, QString::fromUtf8("қатиқ\vмаст"));
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QTextCursor all(card.document());
    all.select(QTextCursor::Document);
    card.viewer()->setTextCursor(all);

    QTest::keyClick(card.windowHandle(), Qt::Key_C, Qt::ControlModifier);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
    QVERIFY(data->hasFormat(QStringLiteral("application/rtf")));
    QVERIFY(data->hasHtml());
    // The vertical tab in the body is a line break inside one paragraph and comes out as a
    // newline. The last newline separates the body from the empty block that closes the article.
    const QString expected = headword + QString::fromUtf8("\nқатиқ\nмаст\n");
    QCOMPARE(data->text(), expected);
    QCOMPARE(data->data(QStringLiteral("text/plain")), expected.toUtf8());
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    // RTF writes such a letter as a decimal number followed by a fallback character: 0x04B7 is 4 *
    // 256 + 183 = 1207, with "?" as the fallback.
    QVERIFY(rtf.contains("\\u1207?")); // ҷ, U+04B7
    // One line break within the body gives one \line; the paragraph ends must not be written that
    // way.
    QCOMPARE(rtf.count("\\line"), 1);
}

// The click must drop the selection, open no popup and leave the text as it was. The expected text
// ends in a newline because an empty block closes the article.
void TestCardWindow::rightClickRemovesTheSelectionWithoutAMenu() {
    TCardFrm card;
    card.fill(QStringLiteral("head"), QStringLiteral("alpha beta gamma"));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    selectText(card.viewer(), QStringLiteral("beta"));
    QVERIFY(card.viewer()->textCursor().hasSelection());

    QTest::mouseClick(card.viewer()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    QVERIFY(!card.viewer()->textCursor().hasSelection());
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(card.document()->toPlainText(), QStringLiteral("head\nalpha beta gamma\n"));
}

void TestCardWindow::doubleClickSelectsAWord() {
    TCardFrm card;
    card.fill(QStringLiteral("head"), QStringLiteral("alpha beta gamma"));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    ArticleViewer *viewer = card.viewer();

    QTextCursor inside(card.document());
    // Two characters into "beta" puts the position between "be" and "ta", so the click falls well
    // inside the word and not on its edge.
    inside.setPosition(card.document()->find(QStringLiteral("beta")).selectionStart() + 2);
    // cursorRect gives viewport coordinates, which is why the double click goes to the viewport
    // and not to the viewer.
    const QPoint point = viewer->cursorRect(inside).center();
    QTest::mouseDClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(viewer->textCursor().selectedText(), QStringLiteral("beta"));
}

void TestCardWindow::selectionSurvivesLosingTheFocus() {
    SearchWindow search;
    TCardFrm card;
    card.fill(QStringLiteral("head"), QStringLiteral("alpha beta"));
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    selectText(card.viewer(), QStringLiteral("alpha"));
    connect(&card, &TCardFrm::focusSearchBoxRequested, &search.window, [&] { search.takeFocus(); });

    // An ordinary letter causes the request, and the slot above then moves the focus to the search
    // box as the program would.
    QTest::keyClick(card.windowHandle(), Qt::Key_X);
    QVERIFY(QTest::qWaitForWindowActive(&search.window));
    QVERIFY(!card.viewer()->hasFocus());
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("alpha"));
}

void TestCardWindow::fillLaysOutAtOnce() {
    TCardFrm card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.fill(QStringLiteral("head"), longArticle());
    // No event loop in between: the scroll range already covers the whole article.
    QVERIFY(card.viewer()->verticalScrollBar()->maximum() > 0);
    QVERIFY(card.document()->size().height() > card.viewer()->viewport()->height());
}

void TestCardWindow::clearThenFillStartsAtTheTop() {
    TCardFrm card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.fill(QStringLiteral("first"), longArticle());
    QScrollBar *scrollBar = card.viewer()->verticalScrollBar();
    // Scrolling to the end and selecting a line near it leaves state that would show if clearing
    // or refilling kept the old position or cursor.
    scrollBar->setValue(scrollBar->maximum());
    QVERIFY(scrollBar->value() > 0);
    selectText(card.viewer(), QStringLiteral("alpha line 70"));

    card.clearViewer();
    QVERIFY(card.document()->isEmpty());
    // A text document is never without a block: an empty one still has one.
    QCOMPARE(card.document()->blockCount(), 1);
    QVERIFY(!card.viewer()->textCursor().hasSelection());

    card.fill(QStringLiteral("second"), longArticle());
    QCOMPARE(scrollBar->value(), 0);
    QVERIFY(scrollBar->maximum() > 0);
    QCOMPARE(card.document()->begin().text(), QStringLiteral("second"));
    QVERIFY(card::isRuleBlock(card.document()->lastBlock().blockFormat()));
    // One block for the headword, 80 for the CRLF-separated lines and one for the closing rule, 82
    // in all.
    QCOMPARE(card.document()->blockCount(), 1 + 80 + 1);
}

void TestCardWindow::fillinRv_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("blocks"); // texts of the blocks; empty: the viewer stays empty

    const QStringList none;
    QTest::newRow("found") << "17" << true << none << QStringList{QString::fromUtf8("китоб"), "book", ""};
    // The message is a single space, not an empty string, and must arrive exactly so.
    QTest::newRow("not found: the blank message") << "99" << true << QStringList{" "} << none;
    // A null field still gets its block, so the article has three: the headword, an empty line and
    // the rule, whose text is empty.
    QTest::newRow("null article: empty line, no error") << "18" << true << none << QStringList{"pen", "", ""};
    QTest::newRow("null headword: empty first line") << "19" << true << none << QStringList{"", "ink", ""};
    // For the user this looks like a code that was not found, but no source is asked.
    QTest::newRow("no source: nothing located") << "17" << false << QStringList{" "} << none;
}

void TestCardWindow::fillinRv() {
    QFETCH(QString, code);
    QFETCH(bool, withSource);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, blocks);

    // Declared before the card, which is handed its address, so the card is destroyed first.
    FakeArticleSource source;
    source.rows["17"] = ArticleRecord{QString::fromUtf8("китоб"), QStringLiteral("book")};
    source.rows["18"] = ArticleRecord{QStringLiteral("pen"), std::nullopt};
    source.rows["19"] = ArticleRecord{std::nullopt, QStringLiteral("ink")};
    MessageRecorder recorder;

    TCardFrm card;
    if (withSource) {
        card.setArticleSource(&source);
    }
    // Set to a value of its own so that the check below shows filling by code leaves the title
    // alone.
    card.setWindowTitle(QStringLiteral("headword"));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.FillinRv(code);

    QCOMPARE(recorder.texts, messages);
    for (QWidget *parent : recorder.parents) {
        QCOMPARE(parent, &card);
    }
    QCOMPARE(source.asked, withSource ? QStringList{code} : QStringList{});
    QVERIFY(card.isVisible());
    QCOMPARE(card.windowTitle(), QStringLiteral("headword"));
    if (blocks.isEmpty()) {
        QVERIFY(card.document()->isEmpty());
        QCOMPARE(card.document()->blockCount(), 1);
        return;
    }
    QStringList texts;
    for (QTextBlock block = card.document()->begin(); block.isValid(); block = block.next()) {
        texts << block.text();
    }
    QCOMPARE(texts, blocks);
    QVERIFY(card::isRuleBlock(card.document()->lastBlock().blockFormat()));
    // Holds for the row with a null headword too: the empty first line keeps the headword's style.
    QCOMPARE(card.document()->begin().charFormat().intProperty(card::TextStyleProperty),
             int(card::Subheading));
}

void TestCardWindow::closeOnlyHides() {
    // The guarded pointer turns null if the card is deleted, while the unique_ptr frees it at the
    // end of the test.
    QPointer<TCardFrm> card = new TCardFrm;
    std::unique_ptr<TCardFrm> owner(card.data());
    card->fill(QStringLiteral("head"), QStringLiteral("body"));
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.data()));
    card->move(300, 310);
    card->resize(500, 300);
    const QRect placed = card->frameGeometry();

    QVERIFY(card->close());
    // Flushes deletions queued with deleteLater, so a card that scheduled its own end on closing
    // would be gone by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!card.isNull());
    QVERIFY(card->isHidden());
    QCOMPARE(card->document()->toPlainText(), QStringLiteral("head\nbody\n"));

    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.data()));
    // Position and size set by the user must survive being hidden and shown again.
    QCOMPARE(card->frameGeometry(), placed);
}

void TestCardWindow::referencesAreFollowedByKeyboardAndMouse() {
    // A marked article: a label, then a reference. Tab reaches each in turn, showing the label's full form;
    // Enter on the reference shows that headword's card; a click does the same. No key reached the search
    // box meanwhile.
    FakeArticleSource source;
    // Both articles begin with the character U+0002, followed by text with tags. A bare ref tag
    // uses its text as the target headword, while ref=kitob shows "book" and leads to "kitob".
    source.rows["1"] = ArticleRecord{QStringLiteral("kitob"),
                                     QString(QChar(0x02)) +
                                         QStringLiteral("[lbl=noun]n.[/lbl] book, see [ref]daftar[/ref]")};
    source.rows["2"] =
        ArticleRecord{QStringLiteral("daftar"),
                      QString(QChar(0x02)) + QStringLiteral("notebook, see [ref=kitob]book[/ref]")};
    SearchWindow search;
    TCardFrm card;
    card.setArticleSource(&source);
    // The requests are just counted and no slot moves the focus, so the card stays active for the
    // whole sequence of keys.
    QSignalSpy requests(&card, &TCardFrm::focusSearchBoxRequested);
    card.FillinRv(QStringLiteral("1"));
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));

    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("n."));
    QCOMPARE(card.viewer()->focusedAnchor(), QStringLiteral("label:noun"));
    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("daftar"));
    QTest::keyClick(card.windowHandle(), Qt::Key_Backtab);
    QCOMPARE(card.viewer()->textCursor().selectedText(), QStringLiteral("n."));
    // Enter on a label follows nothing; it is a key like any other.
    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QCOMPARE(requests.count(), 0);
    // Elsewhere Enter makes one request; on a reference it is used up by following it, and the new
    // article is shown without its tags.
    QTest::keyClick(card.windowHandle(), Qt::Key_Return);
    QCOMPARE(requests.count(), 0);
    QVERIFY(card.document()->toPlainText().startsWith(QStringLiteral("daftar\nnotebook, see book\n")));

    // The mouse: a click on "book" leads back.
    const QTextCursor book = card.document()->find(QStringLiteral("book"), 0, QTextDocument::FindWholeWords);
    QVERIFY(!book.isNull());
    QTextCursor middle(card.document());
    middle.setPosition(book.selectionStart() + 2);
    const QPoint at = card.viewer()->cursorRect(middle).center();
    QTest::mouseClick(card.viewer()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(card.document()->toPlainText().startsWith(QStringLiteral("kitob")));
    QCOMPARE(requests.count(), 0);
    // Past the last anchor, Tab is a key that goes back to the search box, as in any card.
    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QCOMPARE(requests.count(), 0);
    // The article was loaded again, so the walk starts over: the first Tab reaches the label, the
    // second the reference, and the third finds no further anchor and becomes a request.
    QTest::keyClick(card.windowHandle(), Qt::Key_Tab);
    QCOMPARE(requests.count(), 1);
}

void TestCardWindow::referenceToAMissingHeadwordSaidInTheCard() {
    FakeArticleSource source;
    source.rows["1"] = ArticleRecord{QStringLiteral("kitob"),
                                     QString(QChar(0x02)) + QStringLiteral("see [ref]nowhere[/ref]")};
    MessageRecorder recorder;
    TCardFrm card;
    card.setArticleSource(&source);
    // The text is a property of the card, and %1 takes the headword that was not found.
    card.setProperty("MissingReferenceText", QStringLiteral("«%1» нет в этом словаре."));
    card.FillinRv(QStringLiteral("1"));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Emitting the viewer's signal directly tests the card's answer without needing focus, a key
    // or a mouse position.
    emit card.viewer()->referenceActivated(QStringLiteral("nowhere"));
    QVERIFY(recorder.texts.isEmpty());
    const QString text = card.document()->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("kitob")), qPrintable(text));
    // The article stays in place and the notice follows it as the last text, with no message box
    // and no newline after it.
    QVERIFY2(text.endsWith(QStringLiteral("«nowhere» нет в этом словаре.")), qPrintable(text));
}

// Creates the QApplication that widgets need. The moc file is included below because the test
// class is declared in this source file and not in a header.
QTEST_MAIN(TestCardWindow)
#include "test_card_window.moc"
