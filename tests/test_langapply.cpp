// Applying a translation table to windows and data modules by class, component and property names.

#include "lang/translationapplier.h"
#include "lang/translationtable.h"
#include "lang/widgetfont.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

// The classes live in a namespace and bear other names than the keys they declare: keys come from the
// declaration alone.
namespace langtest {

// Log of text writes shared by the Recorder components, to see the visiting order.
QStringList &writeLog() {
    // The list is created on first use and lives until the program ends, so entries from one test
    // would still be there in the next. A test that reads it has to clear it first.
    static QStringList log;
    return log;
}

// A component whose only translatable text is Caption, with a setter that leaves a trace. One
// entry in the shared log stands for one write, so the log shows both the order of the writes and
// whether an object was written twice.
class Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    using QObject::QObject;
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) {
        m_caption = caption;
        // The name is read at the moment of the write, so a Recorder must have its object name
        // before a translation is applied. A nameless one would add an empty string.
        writeLog().append(objectName());
    }

private:
    QString m_caption;
};

// The object held by a grid column. Together with GridColumn it forms a cycle that can be followed
// through properties alone: Title leads here and Column leads back to the same GridColumn. Code
// that walks object properties without a stop would go round for ever.
class ColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QObject *Column READ column) // points back up: must not loop

public:
    explicit ColumnTitle(QObject *column) : QObject(column), m_column(column) {}
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QObject *column() const { return m_column; }

private:
    // This is the same object as the QObject parent, which deletes this title, so the pointer is
    // not owned here.
    QObject *m_column;
    QString m_caption;
    QFont m_font;
};

// Title is declared as a plain QObject pointer, so code working through the meta-object has to
// find out for itself what the held object offers. The C++ getter returns the exact type, which
// lets the tests read captions and fonts without a cast.
class GridColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *Title READ title)

public:
    // The QObject base is already built when the member is initialised, so this can be passed as
    // the parent. The title is then deleted with its column.
    explicit GridColumn(QObject *parent) : QObject(parent), m_title(new ColumnTitle(this)) {}
    ColumnTitle *title() const { return m_title; }

private:
    ColumnTitle *m_title;
};

// Stands in for a grid with a collection of columns and a font of its own besides the widget font.
// The columns can be read only as a list of objects, so their captions are reached by way of
// Columns, an item, and then its Title.
class WordGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QList<QObject *> Columns READ columns)
    Q_PROPERTY(QFont TitleFont READ titleFont WRITE setTitleFont)

public:
    explicit WordGrid(QWidget *parent) : QWidget(parent) {
        for (int i = 0; i < 3; ++i) {
            auto *column = new GridColumn(this);
            // Each column starts with its own text, "design 0" to "design 2", so a row that
            // expects no change can also tell that the right column was read.
            column->title()->setCaption(QStringLiteral("design %1").arg(i));
            m_columns.append(column);
        }
        // Just the last column gets a name. The first two stay nameless and are reached as Item0
        // and Item1, while Item2 must find nothing because a named object counts as a component.
        m_columns[2]->setObjectName(QStringLiteral("NamedColumn"));
    }
    QList<QObject *> columns() const { return m_columns; }
    // The cast holds because the constructor puts nothing but GridColumn objects in the list. The
    // index must be 0 to 2, since at() does not accept one outside the list.
    GridColumn *column(int i) const { return static_cast<GridColumn *>(m_columns.at(i)); }
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font) { m_titleFont = font; }

private:
    QList<QObject *> m_columns;
    QFont m_titleFont;
};

// Has a writable string list of its own, unlike a combo box, whose entries are not a property. The
// key for it is the property name followed by .Text, and the value replaces the list as a whole.
class BarManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Categories READ categories WRITE setCategories)

public:
    using QObject::QObject;
    QStringList categories() const { return m_categories; }
    void setCategories(const QStringList &categories) { m_categories = categories; }

private:
    // Two entries at the start, while the test writes four, so the new list is seen not to be
    // limited by the length of the old one.
    QStringList m_categories = {QStringLiteral("Default"), QStringLiteral("Сервис")};
};

// A label of our own with its own Caption: that one is used, not QLabel's text.
class CaptionLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    using QLabel::QLabel;
    // Kept apart from QLabel's text, so a test can read the two separately: after a translation
    // Caption holds "own text" while text() still gives "label text".
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption = QStringLiteral("own design");
};

// Name and Caption are declared in the same way, both writable strings. A difference in how they
// are treated can therefore come only from the property name.
class NamedThing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    using QObject::QObject;
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_name = QStringLiteral("thing");
    QString m_caption = QStringLiteral("caption");
};

// Returns the pointer it was given with its exact type, so an object can be created, named and
// handed to a layout in one expression. The name must be Latin-1, as it is read that way.
template <typename T> T *named(T *object, const char *name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// The window most tests translate. Its children are chosen so that each lookup rule has an object
// to act on, and their texts, fonts and selected index are the values the tests expect to see when
// a key must not match. Changing a design value here therefore changes the expected result in the
// rows that rely on it.
class LookupWindow : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "Tfrmmain")

public:
    LookupWindow() {
        setWindowTitle(QStringLiteral("Словарь"));
        // Family, size and bold are all set, so the font tests can see which of them survive. With
        // the entry ",12" the family and the bold stay and only the size changes. Children without
        // a font of their own take this one over.
        QFont windowFont(QStringLiteral("MS Sans Serif"));
        windowFont.setPointSize(8);
        windowFont.setBold(true);
        setFont(windowFont);

        // Created without a text on purpose. N4 and BoundOwn are bound to it but show a caption,
        // so their caption differs from the action's and they are looked up under their own names.
        auto *acTrans = named(new QAction(this), "acTrans");
        auto *acGo = named(new QAction(QStringLiteral("Go"), this), "acGo");
        auto *n2 = named(new QMenu(QStringLiteral("Сервис"), this), "N2");
        auto *n4 = named(new QAction(QStringLiteral("Перевести"), this), "N4");
        // The binding is a dynamic property that holds a QAction pointer, so the variant must be
        // made from a value of exactly that type.
        n4->setProperty(kBoundActionProperty, QVariant::fromValue(acTrans));
        n2->addAction(n4);
        auto *button3 = named(new QAction(QStringLiteral("Русский"), this), "dxBarButton3");
        button3->setToolTip(QStringLiteral("Русский"));

        auto *layout = new QVBoxLayout(this);
        auto *bar = named(new QToolBar(QStringLiteral("trans"), this), "dxbrManager1Bar");
        layout->addWidget(bar);
        auto *combo = named(new QComboBox(this), "dxNaprPerev");
        // The data of each entry equals its position, so after the texts are replaced a test can
        // check that data and position still belong together.
        for (int i = 0; i < 4; ++i)
            combo->addItem(QStringLiteral("design %1").arg(i), i);
        // Position 1 rather than 0, so that a selection reset to the first entry would show up,
        // and so that a list cut down to one entry no longer has the selected position.
        combo->setCurrentIndex(1);
        combo->setToolTip(QStringLiteral("New Item"));
        // QComboBox has no Caption property, so this creates a dynamic one. A translated caption
        // is stored there and read back through property().
        combo->setProperty("Caption", QStringLiteral("New Item"));
        bar->addWidget(combo);

        layout->addWidget(named(new WordGrid(this), "TntDBGrid1"));
        named(new BarManager(this), "dxBarManager1");

        auto *panel = named(new QFrame(this), "Panel2");
        layout->addWidget(panel);
        // This edit has a font of its own, and the underline is set nowhere else. If the underline
        // is gone after a translation, the new font was built from the panel's font and not from
        // this one.
        auto *edit = named(new QLineEdit(panel), "TEdit");
        QFont editFont(QStringLiteral("Courier"));
        editFont.setPointSize(14);
        editFont.setUnderline(true);
        edit->setFont(editFont);
        named(new QLineEdit(QStringLiteral("letters"), panel), "tntspr");

        // No font is set on this label, so it follows the window. The font tests rely on that
        // twice: its own font entry is ignored, and a new window size reaches it.
        layout->addWidget(named(new QLabel(QStringLiteral("СорбекTj"), this), "Label5"));
        layout->addWidget(named(new QCheckBox(QStringLiteral("check"), this), "Check"));
        auto *container = new QWidget(this); // unnamed: not a component, but its children are
        named(new QLabel(QStringLiteral("design"), container), "Nested");
        // Both this widget and the label inside it have names that could be looked up, so the rows
        // can show separately that the widget is passed over and that the search does not go down
        // into it.
        auto *storage = named(new QWidget(this), "LStorage");
        named(new QLabel(QStringLiteral("inside"), storage), "Inside");
        named(new QLabel(QStringLiteral("internal"), this), "qt_internal");
        // The constructor argument sets QLabel's text, while the Caption of the class keeps its
        // own start value. The two must differ for the rows about OwnCaption to mean anything.
        layout->addWidget(named(new CaptionLabel(QStringLiteral("label text"), this), "OwnCaption"));
        named(new NamedThing(this), "Thing");

        auto *boundSame = named(new QPushButton(QStringLiteral("Go"), this), "BoundSame");
        // The button and acGo both read "Go". Because the captions are equal, the button's own key
        // is not used and its text is left to the action.
        boundSame->setProperty(kBoundActionProperty, QVariant::fromValue(acGo));
        auto *boundOwn = named(new QPushButton(QStringLiteral("Перевести"), this), "BoundOwn");
        boundOwn->setProperty(kBoundActionProperty, QVariant::fromValue(acTrans));

        named(new QDockWidget(QStringLiteral("Таджикская клавиатура"), this), "dxDP");
    }

    // Looks the grid up by type and name among all descendants. The window owns the result, so it
    // must not be used after the window is gone.
    WordGrid *grid() const { return findChild<WordGrid *>(QStringLiteral("TntDBGrid1")); }
};

class TableSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DisplayLabel READ displayLabel WRITE setDisplayLabel)

public:
    using QObject::QObject;
    QString displayLabel() const { return m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }

private:
    QString m_label = QStringLiteral("Lang");
};

// A module without a window, whose keys carry the object name between the class key and the rest:
// TDMain.DMain.tbSetups.DisplayLabel. For windows that middle part is left out, as in
// Tfrmmain.Label5.Caption.
class DataModule : public QObject {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TDMain")
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    DataModule() {
        // The name is part of each key that matches, so it has to be set before the translation is
        // applied. Without it the keys in the test would find nothing.
        setObjectName(QStringLiteral("DMain"));
        named(new TableSource(this), "tbSetups");
    }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption = QStringLiteral("DMain");
};

// A subclass of the main window that declares nothing: it files its texts under its base's key.
class RenamedLookupWindow : public LookupWindow {
    Q_OBJECT
};

// A subclass that declares a key of its own.
class OwnKeyWindow : public LookupWindow {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TOwnKey")
};

// Windows and modules that declare no key.
class Undeclared : public QWidget {
    Q_OBJECT
public:
    // The title and the label both get a text, so the test can check that refusing the window
    // leaves the window itself and its children as they were.
    Undeclared() {
        setWindowTitle(QStringLiteral("design"));
        named(new QLabel(QStringLiteral("label design"), this), "Label5");
    }
};

class UndeclaredModule : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
public:
    // Has the same object name as DataModule, so the missing key declaration is what sets it apart
    // when it is refused.
    UndeclaredModule() { setObjectName(QStringLiteral("DMain")); }
    QString m_caption = QStringLiteral("design");
};

} // namespace langtest

using langtest::LookupWindow;

namespace {

// Builds a table from lines parted by a newline, as in "A.Caption=x\nB.Caption=y". The parser gets
// Latin-1 bytes, so characters outside Latin-1 would be lost on the way. That is why the entries
// are in plain letters and Cyrillic appears only in the design texts.
TranslationTable tableOf(const QString &lines) {
    TranslationTable table;
    table.parse(lines.toLatin1());
    return table;
}

// "object.property" read back from the window; "window" is the window itself, "items" the entries of a
// combo box, "columnN" the title caption of grid column N.
QVariant probe(QObject *root, const QString &what) {
    // The first dot parts object and property: "dxNaprPerev.items" gives "dxNaprPerev" and
    // "items". Object names used here must therefore contain no dot.
    const qsizetype dot = what.indexOf(u'.');
    const QString objectName = what.left(dot);
    const QString property = what.mid(dot + 1);
    QObject *object = objectName == QLatin1String("window") ? root : root->findChild<QObject *>(objectName);
    // A wrong object name comes back as a readable text and not as an empty value, so the failed
    // comparison names the object that was not found.
    if (!object)
        return QStringLiteral("<no object %1>").arg(objectName);
    // The entries of a combo box are not a property, so they are collected here. Other names, such
    // as currentIndex or placeholderText, go on to the general property read at the end.
    if (auto *combo = qobject_cast<QComboBox *>(object); combo && property == QLatin1String("items")) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    // The digits after the six letters of "column" are the index: "column1" gives 1 and reads the
    // title of the second column.
    if (auto *grid = qobject_cast<langtest::WordGrid *>(object);
        grid && property.startsWith(QLatin1String("column")))
        return grid->column(property.mid(6).toInt())->title()->caption();
    // Reads declared and dynamic properties alike, which is how the Caption put aside on the combo
    // box can be seen.
    return object->property(property.toLatin1().constData());
}

} // namespace

// Each test builds the windows or modules it needs, so the tests don't depend on one another's
// changes. The one thing that outlives a test is the write log, which the test using it clears
// first.
class TestLangApply : public QObject {
    Q_OBJECT

private slots:
    void windowTexts_data();
    void windowTexts();
    void comboKeepsDataAndStaysQuiet();
    void editableComboTakesShownText();
    void componentsVisitedOnceInCreationOrder();
    void dataModule_data();
    void dataModule();
    void keyIsTheDeclaredOne();
    void subclassesFindTheirTexts_data();
    void subclassesFindTheirTexts();
    void undeclaredWindowIsRefused();
    void undeclaredDataModuleIsRefused();

    void widgetFontStartsFromParent();
    void widgetFontBadColourKeepsParentColourAndCharset();
    void widgetFontFollowingParentIsIgnored();
    void windowFontStartsFromItsOwn();
    void heldFontsStartFromTheControlsParent();
};

// One row is a translation table, a path for probe() and the value expected there afterwards. The
// expected value is a QVariant because rows compare strings, lists and numbers. Rows for keys that
// must not match expect the design value from the LookupWindow constructor.
void TestLangApply::windowTexts_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QVariant>("expected");

    // QVariants are equal only if their contents compare as equal, so the literal is turned into a
    // QString, the type the text properties return.
    const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
    const auto list = [](QStringList l) { return QVariant(l); };

    QTest::newRow("window caption") << "Tfrmmain.Caption=Dictionary"
                                    << "window.windowTitle" << text("Dictionary");
    QTest::newRow("blank before = never matches") << "Tfrmmain.Caption =Dictionary"
                                                  << "window.windowTitle" << text("Словарь");
    QTest::newRow("blank after = becomes the first character") << "Tfrmmain.Caption= Dictionary"
                                                               << "window.windowTitle" << text(" Dictionary");
    QTest::newRow("key letter case matters") << "tfrmmain.caption=Dictionary"
                                             << "window.windowTitle" << text("Словарь");
    QTest::newRow("class name with namespace is no key") << "langtest::Tfrmmain.Caption=Dictionary"
                                                         << "window.windowTitle" << text("Словарь");
    QTest::newRow("empty value keeps the design text") << "Tfrmmain.Caption="
                                                       << "window.windowTitle" << text("Словарь");
    QTest::newRow("last duplicate wins") << "Tfrmmain.Caption=One\nTfrmmain.Caption=Two"
                                         << "window.windowTitle" << text("Two");

    QTest::newRow("menu caption is its title") << "Tfrmmain.N2.Caption=Tools"
                                               << "N2.title" << text("Tools");
    QTest::newRow("action caption is its text") << "Tfrmmain.dxBarButton3.Caption=Russian"
                                                << "dxBarButton3.text" << text("Russian");
    QTest::newRow("action hint is its tooltip") << "Tfrmmain.dxBarButton3.Hint=Russian language"
                                                << "dxBarButton3.toolTip" << text("Russian language");
    QTest::newRow("toolbar caption is its title") << "Tfrmmain.dxbrManager1Bar.Caption=Direction"
                                                  << "dxbrManager1Bar.windowTitle" << text("Direction");
    QTest::newRow("dock panel caption is its title") << "Tfrmmain.dxDP.Caption=Tajik keyboard"
                                                     << "dxDP.windowTitle" << text("Tajik keyboard");
    QTest::newRow("label caption is its text") << "Tfrmmain.Label5.Caption=SorbekTj"
                                               << "Label5.text" << text("SorbekTj");
    QTest::newRow("button caption is its text") << "Tfrmmain.Check.Caption=Checked"
                                                << "Check.text" << text("Checked");
    // The break becomes a carriage return and a line feed, so "a<br>b" gives four characters and
    // not three.
    QTest::newRow("<br> in a caption is a line break") << "Tfrmmain.Label5.Caption=a<br>b"
                                                       << "Label5.text" << text("a\r\nb");
    QTest::newRow("caption of a non-window widget is no window title") << "Tfrmmain.TEdit.Caption=Search"
                                                                       << "TEdit.windowTitle" << text("");
    QTest::newRow("line edit text") << "Tfrmmain.tntspr.Text=abc"
                                    << "tntspr.text" << text("abc");
    QTest::newRow("accessible name") << "Tfrmmain.TEdit.AccessibleName=Search box"
                                     << "TEdit.accessibleName" << text("Search box");
    QTest::newRow("accessible description") << "Tfrmmain.TEdit.AccessibleDescription=Type a word"
                                            << "TEdit.accessibleDescription" << text("Type a word");

    QTest::newRow("combo hint is its tooltip") << "Tfrmmain.dxNaprPerev.Hint=Direction"
                                               << "dxNaprPerev.toolTip" << text("Direction");
    QTest::newRow("combo caption is kept aside") << "Tfrmmain.dxNaprPerev.Caption=Direction"
                                                 << "dxNaprPerev.Caption" << text("Direction");
    QTest::newRow("combo entries replaced") << "Tfrmmain.dxNaprPerev.Items.Text=A<BR>B<BR>C<BR>D"
                                            << "dxNaprPerev.items" << list({"A", "B", "C", "D"});
    QTest::newRow("combo keeps the selected position") << "Tfrmmain.dxNaprPerev.Items.Text=A<BR>B<BR>C<BR>D"
                                                       << "dxNaprPerev.currentIndex" << QVariant(1);
    // The selected position is 1, and a list with the single entry "A" has only position 0. The
    // selection is then empty, which QComboBox reports as -1; it does not move to the first entry.
    QTest::newRow("combo loses the selection in a shorter list")
        << "Tfrmmain.dxNaprPerev.Items.Text=A"
        << "dxNaprPerev.currentIndex" << QVariant(-1);
    QTest::newRow("trailing <br> adds no entry") << "Tfrmmain.dxNaprPerev.Items.Text=A<br>B<br>"
                                                 << "dxNaprPerev.items" << list({"A", "B"});
    QTest::newRow("two <br> in a row add one empty entry") << "Tfrmmain.dxNaprPerev.Items.Text=A<br><br>B"
                                                           << "dxNaprPerev.items" << list({"A", "", "B"});
    // A break ends an entry rather than parting two. In "A<BR><BR>" the first one ends "A" and the
    // second ends an empty entry, giving two entries, while "A<br>B<br>" gives just "A" and "B".
    QTest::newRow("two trailing <br> add one empty entry") << "Tfrmmain.dxNaprPerev.Items.Text=A<BR><BR>"
                                                           << "dxNaprPerev.items" << list({"A", ""});
    QTest::newRow("list without .Text is no key")
        << "Tfrmmain.dxNaprPerev.Items=A"
        << "dxNaprPerev.items" << list({"design 0", "design 1", "design 2", "design 3"});
    QTest::newRow("combo text of a drop-down list is its placeholder")
        << "Tfrmmain.dxNaprPerev.Text=Tajik-Russian"
        << "dxNaprPerev.placeholderText" << text("Tajik-Russian");
    // The value is deliberately the text of an existing entry, the one at position 3. Selecting by
    // text would move the index there, so an index still at 1 shows that the entry was not
    // searched for.
    QTest::newRow("combo text does not change the selection") << "Tfrmmain.dxNaprPerev.Text=design 3"
                                                              << "dxNaprPerev.currentIndex" << QVariant(1);

    QTest::newRow("component inside an unnamed widget is keyed under the window")
        << "Tfrmmain.Nested.Caption=Found"
        << "Nested.text" << text("Found");
    // The edit sits inside Panel2, yet its key is Tfrmmain.TEdit. A key that spells out the way
    // through the parent widgets finds nothing, so the accessible name stays empty.
    QTest::newRow("the holding widget is not part of the key") << "Tfrmmain.Panel2.TEdit.AccessibleName=x"
                                                               << "TEdit.accessibleName" << text("");
    QTest::newRow("LStorage is not looked up") << "Tfrmmain.LStorage.AccessibleName=x"
                                               << "LStorage.accessibleName" << text("");
    QTest::newRow("nothing under LStorage is looked up") << "Tfrmmain.Inside.Caption=x"
                                                         << "Inside.text" << text("inside");
    QTest::newRow("Qt internals are not looked up") << "Tfrmmain.qt_internal.Caption=x"
                                                    << "qt_internal.text" << text("internal");

    // The key follows the objects one by one: the grid, its Columns list, the item at position 0,
    // the object held in Title, and that object's Caption.
    QTest::newRow("held object in a collection item")
        << "Tfrmmain.TntDBGrid1.Columns.Item0.Title.Caption=Word"
        << "TntDBGrid1.column0" << text("Word");
    QTest::newRow("second collection item") << "Tfrmmain.TntDBGrid1.Columns.Item1.Title.Caption=Second"
                                            << "TntDBGrid1.column1" << text("Second");
    QTest::newRow("item numbers have no leading zeros")
        << "Tfrmmain.TntDBGrid1.Columns.Item01.Title.Caption=x"
        << "TntDBGrid1.column1" << text("design 1");
    QTest::newRow("named item is a component, not an item")
        << "Tfrmmain.TntDBGrid1.Columns.Item2.Title.Caption=x"
        << "TntDBGrid1.column2" << text("design 2");
    QTest::newRow("own string list through .Text")
        << "Tfrmmain.dxBarManager1.Categories.Text=Default<BR>Tools<BR>Help<BR>Menus"
        << "dxBarManager1.Categories" << list({"Default", "Tools", "Help", "Menus"});
    QTest::newRow("own Caption is used") << "Tfrmmain.OwnCaption.Caption=own text"
                                         << "OwnCaption.Caption" << text("own text");
    QTest::newRow("own Caption wins over the mapping") << "Tfrmmain.OwnCaption.Caption=own text"
                                                       << "OwnCaption.text" << text("label text");
    QTest::newRow("Name is never looked up") << "Tfrmmain.Thing.Name=renamed"
                                             << "Thing.Name" << text("thing");
    QTest::newRow("other own texts are") << "Tfrmmain.Thing.Caption=renamed"
                                         << "Thing.Caption" << text("renamed");

    QTest::newRow("caption equal to its action's is left to the action") << "Tfrmmain.BoundSame.Caption=Other"
                                                                         << "BoundSame.text" << text("Go");
    QTest::newRow("the action's own key") << "Tfrmmain.acGo.Caption=Run"
                                          << "acGo.text" << text("Run");
    QTest::newRow("caption differing from its action's is looked up") << "Tfrmmain.BoundOwn.Caption=Translate"
                                                                      << "BoundOwn.text" << text("Translate");
    // N4 is bound to acTrans, which has no text, so "Перевести" differs from the action's caption
    // and the menu item's own key applies.
    QTest::newRow("menu item bound to a captionless action") << "Tfrmmain.N4.Caption=Translate"
                                                             << "N4.text" << text("Translate");
}

void TestLangApply::windowTexts() {
    QFETCH(QString, entries);
    QFETCH(QString, what);
    QFETCH(QVariant, expected);

    LookupWindow window;
    applyTranslationToWindow(tableOf(entries), &window);
    QCOMPARE(probe(&window, what), expected);
}

// Replacing the entries must not look like a choice made by the user: the data and selected
// position stay, and no change signal goes out, even though the shown text becomes "B".
void TestLangApply::comboKeepsDataAndStaysQuiet() {
    LookupWindow window;
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("dxNaprPerev"));
    // The spies are connected after the window is built, so the signals sent while the constructor
    // filled the box are not counted.
    QSignalSpy indexSpy(combo, &QComboBox::currentIndexChanged);
    QSignalSpy textSpy(combo, &QComboBox::currentTextChanged);

    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.dxNaprPerev.Items.Text=A<BR>B<BR>C")), &window);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("B"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(combo->itemData(i), QVariant(i));
    QCOMPARE(indexSpy.count(), 0);
    QCOMPARE(textSpy.count(), 0);

    // A second table on the same window takes the list from three entries to five. The index spy
    // is still the same one, so its zero covers both the shrinking and the growing.
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.dxNaprPerev.Items.Text=A<BR>B<BR>C<BR>D<BR>E")),
                             &window);
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->itemText(4), QStringLiteral("E"));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(indexSpy.count(), 0);
}

// In an editable box the text goes into the edit field instead of the placeholder. "typed" is not
// one of the entries, and the selected position stays at 1 all the same.
void TestLangApply::editableComboTakesShownText() {
    LookupWindow window;
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("dxNaprPerev"));
    combo->setEditable(true);
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.dxNaprPerev.Text=typed")), &window);
    QCOMPARE(combo->currentText(), QStringLiteral("typed"));
    QCOMPARE(combo->currentIndex(), 1);
}

// The tree mixes direct children, a child inside a nameless widget and a component owned by
// another component. Expected is a walk that takes each object before its children and siblings in
// the order they were made: Inner comes between First and Owner, and Owned right after Owner.
void TestLangApply::componentsVisitedOnceInCreationOrder() {
    QWidget window;
    auto *first = new langtest::Recorder(&window);
    first->setObjectName(QStringLiteral("First"));
    auto *holder = new QWidget(&window); // unnamed
    auto *inner = new langtest::Recorder(holder);
    inner->setObjectName(QStringLiteral("Inner"));
    auto *nestedOwner = new langtest::Recorder(&window);
    nestedOwner->setObjectName(QStringLiteral("Owner"));
    auto *owned = new langtest::Recorder(nestedOwner);
    owned->setObjectName(QStringLiteral("Owned"));
    auto *last = new langtest::Recorder(&window);
    last->setObjectName(QStringLiteral("Last"));

    langtest::writeLog().clear();
    const TranslationTable table =
        tableOf(QStringLiteral("W.First.Caption=1\nW.Inner.Caption=2\nW.Owner.Caption=3\n"
                               "W.Owned.Caption=4\nW.Last.Caption=5\n"
                               "W.Owner.Owned.Caption=no"));
    // A plain QWidget declares no key, so the class part of the key is passed in here directly.
    applyTranslation(table, &window, QStringLiteral("W"));
    // Comparing the whole log catches a wrong order, a component left out and one written twice.
    // The caption check after it shows that Owned took "4" from its flat key and not "no" from the
    // key that names its owner.
    QCOMPARE(langtest::writeLog(), (QStringList{"First", "Inner", "Owner", "Owned", "Last"}));
    QCOMPARE(owned->caption(), QStringLiteral("4"));
}

// In these rows "window" means the module itself, because probe() uses that word for whatever root
// it is given. Each matching key has a counterpart without the module name, which must leave the
// design value alone.
void TestLangApply::dataModule_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    QTest::newRow("component of the module") << "TDMain.DMain.tbSetups.DisplayLabel=Language"
                                             << "tbSetups.DisplayLabel"
                                             << "Language";
    QTest::newRow("module name is part of the key") << "TDMain.tbSetups.DisplayLabel=Language"
                                                    << "tbSetups.DisplayLabel"
                                                    << "Lang";
    QTest::newRow("the module itself") << "TDMain.DMain.Caption=Data"
                                       << "window.Caption"
                                       << "Data";
    QTest::newRow("the module itself needs its name") << "TDMain.Caption=Data"
                                                      << "window.Caption"
                                                      << "DMain";
}

void TestLangApply::dataModule() {
    QFETCH(QString, entries);
    QFETCH(QString, what);
    QFETCH(QString, expected);

    langtest::DataModule module;
    applyTranslationToDataModule(tableOf(entries), &module);
    QCOMPARE(probe(&module, what).toString(), expected);
}

// Covers a window, a module and a class that declares nothing. For the last one the result is an
// empty string, the case in which the translation is refused.
void TestLangApply::keyIsTheDeclaredOne() {
    LookupWindow window;
    langtest::DataModule module;
    QCOMPARE(declaredLanguageKey(&window), QStringLiteral("Tfrmmain"));
    QCOMPARE(declaredLanguageKey(&module), QStringLiteral("TDMain"));
    QLabel label;
    QCOMPARE(declaredLanguageKey(&label), QString());
}

void TestLangApply::subclassesFindTheirTexts_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>(
        "ownKey"); // the subclass that declares its own key, else the one that declares none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");

    // One table serves both subclasses. It holds texts under the base's key, under the subclass's
    // own key and under the C++ class names, so a lookup under the wrong one would show a
    // different title.
    const QString texts = QStringLiteral("Tfrmmain.Caption=Dictionary\nTfrmmain.Label5.Caption=Sorbek\n"
                                         "TOwnKey.Caption=Own\nTOwnKey.Label5.Caption=Own label\n"
                                         "RenamedLookupWindow.Caption=by class name\n"
                                         "OwnKeyWindow.Caption=by class name");
    QTest::newRow("inherited key") << texts << false << "Dictionary"
                                   << "Sorbek";
    QTest::newRow("own key wins over the base's") << texts << true << "Own"
                                                  << "Own label";
    // The table has nothing under the inherited key, so the design texts stay. Applying it still
    // reports success, since the result tells whether a key was declared and not whether a text
    // was found.
    QTest::newRow("class names are no keys")
        << "RenamedLookupWindow.Caption=x\nOwnKeyWindow.Caption=y" << false << "Словарь"
        << "СорбекTj";
}

void TestLangApply::subclassesFindTheirTexts() {
    QFETCH(QString, entries);
    QFETCH(bool, ownKey);
    QFETCH(QString, title);
    QFETCH(QString, label);

    // The subclass is held and deleted through its base type, which works because QObject's
    // destructor is virtual.
    std::unique_ptr<LookupWindow> window;
    if (ownKey)
        window = std::make_unique<langtest::OwnKeyWindow>();
    else
        window = std::make_unique<langtest::RenamedLookupWindow>();
    QVERIFY(applyTranslationToWindow(tableOf(entries), window.get()));
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label5"))->text(), label);
}

void TestLangApply::undeclaredWindowIsRefused() {
    langtest::Undeclared window;
    // The expected warning has to be announced before the call that prints it. Qt Test also fails
    // the test if the message does not come, so this line checks the exact wording as well.
    QTest::ignoreMessage(QtWarningMsg,
                         "language files: class langtest::Undeclared declares no LanguageKey, so "
                         "its texts are not translated");
    // The lines that begin with a dot are there because a missing key reads as an empty string.
    // Put in front of ".Caption", it would match them, so the refusal must come before any lookup.
    QVERIFY(!applyTranslationToWindow(
        tableOf(QStringLiteral("Undeclared.Caption=by class\nUndeclared.Label5.Caption=by class\n"
                               ".Caption=empty key\n.Label5.Caption=empty key")),
        &window));
    QCOMPARE(window.windowTitle(), QStringLiteral("design"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("label design"));
}

void TestLangApply::undeclaredDataModuleIsRefused() {
    langtest::UndeclaredModule module;
    QTest::ignoreMessage(QtWarningMsg, "language files: class langtest::UndeclaredModule declares no "
                                       "LanguageKey, so its texts are not translated");
    QVERIFY(!applyTranslationToDataModule(
        tableOf(QStringLiteral("UndeclaredModule.DMain.Caption=by class\n.DMain.Caption=empty key")),
        &module));
    QCOMPARE(module.m_caption, QStringLiteral("design"));
}

// The panel and the edit start with different fonts, and the entry names only family, size and
// style. What the entry leaves out, here the fixed pitch, the colour and the charset, must come
// from the panel.
void TestLangApply::widgetFontStartsFromParent() {
    LookupWindow window;
    auto *panel = window.findChild<QFrame *>(QStringLiteral("Panel2"));
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("TEdit"));
    QFont panelFont(QStringLiteral("Palatino Linotype"));
    panelFont.setPointSize(10);
    panelFont.setFixedPitch(true);
    panel->setFont(panelFont);
    panel->setProperty(kFontCharsetProperty, kRussianCharset);
    QPalette panelPalette = panel->palette();
    // The colour crosses two palette roles: the panel's WindowText becomes the Text colour of the
    // line edit, which is the role the check below reads.
    panelPalette.setColor(QPalette::WindowText, Qt::red);
    panel->setPalette(panelPalette);
    // Differs from the panel's charset, so finding the Russian one afterwards shows that the
    // edit's own value was replaced.
    edit->setProperty(kFontCharsetProperty, kAnsiCharset);

    // The fields here are parted by semicolons, while the other font tests use commas. Both forms
    // are accepted.
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.TEdit.!Font=Arial;10;BI")), &window);

    QCOMPARE(edit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(edit->font().pointSize(), 10);
    QVERIFY(edit->font().bold());
    QVERIFY(edit->font().italic());
    QVERIFY(!edit->font().underline()); // the edit's own underline is gone: the base is the panel
    QVERIFY(edit->font().fixedPitch());
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(edit->property(kFontCharsetProperty).toInt(), kRussianCharset);
}

// Two entries are applied to the same edit in turn. In the first, the unknown colour and
// ANSI_CHARSET both fall back to the panel's values, dark green and the Russian charset; in the
// second, clNavy and EASTEUROPE_CHARSET are taken from the entry.
void TestLangApply::widgetFontBadColourKeepsParentColourAndCharset() {
    LookupWindow window;
    auto *panel = window.findChild<QFrame *>(QStringLiteral("Panel2"));
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("TEdit"));
    panel->setProperty(kFontCharsetProperty, kRussianCharset);
    QPalette panelPalette = panel->palette();
    panelPalette.setColor(QPalette::WindowText, Qt::darkGreen);
    panel->setPalette(panelPalette);

    applyTranslationToWindow(
        tableOf(QStringLiteral("Tfrmmain.TEdit.!Font=Arial,12,,0,notacolour,ANSI_CHARSET")), &window);
    QCOMPARE(edit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(edit->font().pointSize(), 12);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::darkGreen));
    QCOMPARE(edit->property(kFontCharsetProperty).toInt(), kRussianCharset);

    applyTranslationToWindow(
        tableOf(QStringLiteral("Tfrmmain.TEdit.!Font=Arial,12,,0,clNavy,EASTEUROPE_CHARSET")), &window);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    QCOMPARE(edit->property(kFontCharsetProperty).toInt(), kEastEuropeCharset);
}

void TestLangApply::widgetFontFollowingParentIsIgnored() {
    LookupWindow window;
    auto *label = window.findChild<QLabel *>(QStringLiteral("Label5"));
    // Makes sure of the starting point: the attribute is unset, so the label has no font of its
    // own. If the fixture ever gave it one, this test would be checking something else.
    QVERIFY(!label->testAttribute(Qt::WA_SetFont));
    const QFont before = label->font();
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.Label5.!Font=Arial,20,B")), &window);
    QCOMPARE(label->font(), before);
    // An equal font alone would not be enough. Setting any font would raise this attribute, and it
    // has to stay unset for the label to go on following its parent.
    QVERIFY(!label->testAttribute(Qt::WA_SetFont));
}

// A window has no parent to start from, so its own font is the base. The family field before the
// comma is empty and keeps MS Sans Serif, the size becomes 12, and with no style field the bold
// stays.
void TestLangApply::windowFontStartsFromItsOwn() {
    LookupWindow window;
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.!Font=,12")), &window);
    QCOMPARE(window.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(window.font().pointSize(), 12);
    QVERIFY(window.font().bold());
    // The label follows the window's font.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label5"))->font().pointSize(), 12);
}

// The three fonts belong to the grid, to an object held by a column and to an action, none of
// which is a widget's normal font. Fields left out are filled from the window in each case, and
// the exclamation mark stands before the property name, as in !TitleFont.
void TestLangApply::heldFontsStartFromTheControlsParent() {
    LookupWindow window;
    applyTranslationToWindow(tableOf(QStringLiteral("Tfrmmain.TntDBGrid1.!TitleFont=,,I\n"
                                                    "Tfrmmain.TntDBGrid1.Columns.Item0.Title.!Font=,9,U\n"
                                                    "Tfrmmain.dxBarButton3.!Font=Tahoma")),
                             &window);
    const QFont title = window.grid()->titleFont();
    QCOMPARE(title.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(title.pointSize(), 8);
    QVERIFY(title.italic());
    QVERIFY(!title.bold()); // the empty-but-present style replaced the window's bold with italic alone

    // The entry ",9,U" changes size and style, so only the family shows where the base came from:
    // the window, although the title object itself hangs below a column.
    const QFont columnTitle = window.grid()->column(0)->title()->font();
    QCOMPARE(columnTitle.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(columnTitle.pointSize(), 9);
    QVERIFY(columnTitle.underline());

    const QFont action = window.findChild<QAction *>(QStringLiteral("dxBarButton3"))->font();
    QCOMPARE(action.family(), QStringLiteral("Tahoma"));
    QCOMPARE(action.pointSize(), 8);
    QVERIFY(action.bold()); // no style field: the window's bold stays
}

// Creates the QApplication that the windows in these tests need before it runs the slots. The moc
// output is included below because the classes with Q_OBJECT are defined in this source and not in
// a header.
QTEST_MAIN(TestLangApply)
#include "test_langapply.moc"
