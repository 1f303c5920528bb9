/*
 * Builds the lookup window in code and connects its controls to their handlers. The constructor
 * makes the translate action first, since menu, list and button all trigger it, then the bars and
 * the centre, and last the keyboard and tray, which need the search box and the toggle. Most
 * handlers run through runGuarded, which turns an exception into a message box. Language choice,
 * the dictionaries window and the store check are callbacks set from outside; the handlers here
 * test each before calling it. Moving or resizing the window also repositions the floating
 * keyboard.
 */
#include "ui/main/frmmain.h"

#include "lang/languagemanager.h"
#include "settings/settings.h"
#include "store/datamodule/dmain.h"
#include "store/datamodule/storeconnection.h"
#include "store/engines/storefactory.h"
#include "ui/about/fabout.h"
#include "ui/common/messages.h"
#include "ui/common/urlopener.h"
#include "ui/common/windoworder.h"
#include "ui/main/cardmanager.h"
#include "ui/main/images.h"
#include "ui/main/placement.h"
#include "ui/main/searchedit.h"
#include "ui/main/tajikkeyboard.h"
#include "ui/main/traycontroller.h"
#include "ui/main/websearch.h"
#include "ui/main/wordgrid.h"
#include "ui/main/wordlistmodel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

BarManager::BarManager(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("dxBarManager1"));
    m_categories = {QStringLiteral("Default"), QStringLiteral("Сервис"), QStringLiteral("Справка"),
                    QStringLiteral("Menus")};
}

Tfrmmain::Tfrmmain(TDMain *dataModule, const AppSettings &settings, CardManager &cards, QWidget *parent)
    : QMainWindow(parent), m_dm(dataModule), m_settings(settings), m_cards(cards) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Словарь"));
    setProperty("Tag", 0);
    setContextMenuPolicy(Qt::PreventContextMenu); // the bars cannot be closed or customised
    resize(276, 584);

    dxBarManager1 = new BarManager(this);
    CnLangManager1 = new LanguageManager(settings.exeDir(), this);
    CnLangManager1->setObjectName(QStringLiteral("CnLangManager1"));
    // Given as a function, not a list, so windows registered later, such as the search-in-articles
    // window, are found when it is called.
    CnLangManager1->setWindowSource([] { return WindowOrder::instance().creationOrder(); });
    CnLangManager1->addDataModule(dataModule);

    acTrans = new QAction(this);
    acTrans->setObjectName(QStringLiteral("acTrans"));
    // One action stands behind the menu item, the list's double click and the large button, so all
    // three take the same guarded path.
    connect(acTrans, &QAction::triggered, this, [this] { runGuarded([this] { acTransExecute(); }); });

    buildMenus();
    buildBars();
    buildCentre();
    // Between them these two calls touch controls from all three builders above, so they cannot
    // move up.
    applyDesignFonts();
    describeForScreenReaders();
    setTabOrder(TntDBGrid1, TEdit);
    WindowOrder::instance().registerWindow(this);
    buildKeyboardAndTray();
    // One connection covers the cards made later too, because the manager relays the signal of
    // each card it creates.
    connect(&m_cards, &CardManager::focusSearchBoxRequested, this, &Tfrmmain::focusSearchBox);
}

Tfrmmain::~Tfrmmain() = default;

void Tfrmmain::N6Click() {
    if (!frmFullText) {
        TfrmFullText::Host host;
        // The window reads through a connection of its own on its own thread, so a long search never holds
        // up this window's; the same store and key as the program's connection.
        host.openStore = [address = m_dm->AdsCn->address()] {
            // The address was copied when the closure was made, so opening on the worker's thread
            // does not read the data module.
            return store::openDictionaryStore(address, store::OpenRequest());
        };
        host.direction = [this] {
            // The four entries are two directions named twice: 0 and 2 lead from Russian to Tajik,
            // 1 and 3 the other way. No selection, index -1, counts as Tajik to Russian.
            const int index = dxNaprPerev->currentIndex();
            return index == 0 || index == 2 ? store::DictTable::RussianTajik : store::DictTable::TajikRussian;
        };
        host.openCard = [this](qint64 code, const QString &headword) { showArticleCard(code, headword); };
        frmFullText = std::make_unique<TfrmFullText>(std::move(host));
        // Comes before the refresh below, because the language manager takes its windows from this
        // registry.
        WindowOrder::instance().registerWindow(frmFullText.get());
        // Like every window, it takes the current interface language as it is created.
        CnLangManager1->RefreshLanguage();
        // This signal also fires when code changes the index, unlike activated in buildBars. The
        // search window is the context object, so Qt drops the connection when it is destroyed;
        // while hidden it does not search.
        connect(dxNaprPerev, &QComboBox::currentIndexChanged, frmFullText.get(), [this] {
            if (frmFullText->isVisible())
                frmFullText->search();
        });
        connect(CnLangManager1, &LanguageManager::languageSwitched, frmFullText.get(),
                [this] { frmFullText->refreshStatus(); });
    }
    frmFullText->showForSearch();
}

void Tfrmmain::buildMenus() {
    dxBarManager1Bar1 = menuBar();
    dxBarManager1Bar1->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarManager1Bar1->setWindowTitle(QStringLiteral("Main Menu"));

    N2 = dxBarManager1Bar1->addMenu(QStringLiteral("Сервис"));
    N2->setObjectName(QStringLiteral("N2"));
    N4 = N2->addAction(QStringLiteral("Перевести"));
    N4->setObjectName(QStringLiteral("N4"));
    // Records which action the item stands for. N4 is an action of its own, with its own text, and
    // only passes its trigger on.
    N4->setProperty("sorbekAction", QVariant::fromValue<QObject *>(acTrans));
    connect(N4, &QAction::triggered, acTrans, &QAction::trigger);
    N6 = N2->addAction(QStringLiteral("Поиск в статьях…"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(N6, &QAction::triggered, this, [this] { runGuarded([this] { N6Click(); }); });
    dxBarSubItem1 = N2->addMenu(QStringLiteral("Язык"));
    dxBarSubItem1->setObjectName(QStringLiteral("dxBarSubItem1"));
    dxBarButton3 = dxBarSubItem1->addAction(QStringLiteral("Русский"));
    dxBarButton3->setObjectName(QStringLiteral("dxBarButton3"));
    dxBarButton3->setToolTip(QStringLiteral("Русский"));
    dxBarButton4 = dxBarSubItem1->addAction(QStringLiteral("English"));
    dxBarButton4->setObjectName(QStringLiteral("dxBarButton4"));
    dxBarButton4->setToolTip(QStringLiteral("English"));
    mnDictionaries = N2->addAction(QStringLiteral("Словари…"));
    mnDictionaries->setObjectName(QStringLiteral("mnDictionaries"));
    connect(mnDictionaries, &QAction::triggered, this,
            [this] { runGuarded([this] { mnDictionariesClick(); }); });

    N3 = dxBarManager1Bar1->addMenu(QStringLiteral("Справка"));
    N3->setObjectName(QStringLiteral("N3"));
    N5 = N3->addAction(QStringLiteral("О программе"));
    N5->setObjectName(QStringLiteral("N5"));

    connect(dxBarButton3, &QAction::triggered, this, [this] { runGuarded([this] { dxBarButton3Click(); }); });
    connect(dxBarButton4, &QAction::triggered, this, [this] { runGuarded([this] { dxBarButton4Click(); }); });
    connect(N5, &QAction::triggered, this, [this] { runGuarded([this] { N5Click(); }); });
}

void Tfrmmain::buildBars() {
    dxbrManager1Bar = new QToolBar(QStringLiteral("trans"), this);
    dxbrManager1Bar->setObjectName(QStringLiteral("dxbrManager1Bar"));
    dxbrManager1Bar->setMovable(false);
    dxbrManager1Bar->setFloatable(false);
    auto *spacer = new QWidget(dxbrManager1Bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dxbrManager1Bar->addWidget(spacer);
    dxNaprPerev = new QComboBox(dxbrManager1Bar);
    dxNaprPerev->setObjectName(QStringLiteral("dxNaprPerev"));
    dxNaprPerev->setFixedWidth(231);
    dxNaprPerev->setMaxVisibleItems(8);
    dxNaprPerev->addItems({QStringLiteral("Русско-таджикский"), QStringLiteral("Таджикско-русский"),
                           QStringLiteral("Russian-to-Tajik"), QStringLiteral("Tajik-to-Russian")});
    dxNaprPerev->setCurrentIndex(1);
    dxNaprPerev->setProperty("Caption", QStringLiteral("New Item"));
    dxNaprPerev->setToolTip(QStringLiteral("New Item"));
    // Keeps the box out of the Tab order, where the search box follows the list.
    dxNaprPerev->setFocusPolicy(Qt::ClickFocus);
    dxbrManager1Bar->addWidget(dxNaprPerev);
    // Comes from the user's choice only, so setting the index from code does not run the handler;
    // it also fires when the same entry is picked again.
    connect(dxNaprPerev, &QComboBox::activated, this,
            [this] { runGuarded([this] { dxNaprPerevChange(); }); });
    addToolBar(Qt::TopToolBarArea, dxbrManager1Bar);
}

void Tfrmmain::buildCentre() {
    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new WordListModel(m_dm->srWd, this);
    TntDBGrid1 = new WordGrid(m_model, centre);
    // Only the list stretches. The panel below is fixed at 30 px and the dock at 68 px, so a
    // centre 500 px high leaves 402 px for the list.
    layout->addWidget(TntDBGrid1, 1);
    connect(TntDBGrid1, &WordGrid::keyDown, this, [this] { TntDBGrid1KeyDown(); });
    // The inner lambda may capture the key by reference because runGuarded calls it before
    // returning and does not keep it.
    connect(TntDBGrid1, &WordGrid::keyPressed, this,
            [this](const QString &key) { runGuarded([&] { TntDBGrid1KeyPress(key); }); });
    connect(TntDBGrid1, &WordGrid::cellClicked, this,
            [this] { runGuarded([this] { TntDBGrid1CellClick(); }); });
    connect(TntDBGrid1, &WordGrid::wheelUp, this,
            [this] { runGuarded([this] { TntDBGrid1MouseWheelUp(); }); });
    connect(TntDBGrid1, &WordGrid::doubleClicked, acTrans, &QAction::trigger);

    Panel2 = new QFrame(centre);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setFixedHeight(30);
    Panel2->installEventFilter(this);
    TEdit = new SearchEdit(Panel2);
    TEdit->setGeometry(-1, 0, 227, 26);
    connect(TEdit, &QLineEdit::textChanged, this, [this] { runGuarded([this] { TEditChange(); }); });
    connect(TEdit, &SearchEdit::keyPressed, this,
            [this](const QString &key) { runGuarded([&] { TEditKeyPress(key); }); });
    // Stays hidden: it carries the six Tajik letters that Russian lacks and is handed to the
    // keyboard together with the search box.
    tntspr = new QLineEdit(Panel2);
    tntspr->setObjectName(QStringLiteral("tntspr"));
    tntspr->setGeometry(121, 1, 149, 24);
    tntspr->setText(QStringLiteral("ӯҷқӣҳғ"));
    tntspr->hide();
    layout->addWidget(Panel2);

    dxBarDockControl1 = new QWidget(centre);
    dxBarDockControl1->setObjectName(QStringLiteral("dxBarDockControl1"));
    dxBarDockControl1->setFixedHeight(68);
    auto *dockLayout = new QVBoxLayout(dxBarDockControl1);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dxBarManager1Bar2 = new QToolBar(QStringLiteral("play"), dxBarDockControl1);
    dxBarManager1Bar2->setObjectName(QStringLiteral("dxBarManager1Bar2"));
    dxBarManager1Bar2->setMovable(false);
    dxBarManager1Bar2->setIconSize(QSize(48, 48));
    dxBarManager1Bar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A borderless bar: the 68 px dock holds exactly a 48 px picture with its caption beneath.
    dxBarManager1Bar2->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 2px; }"));
    dxBarManager1Bar2->layout()->setContentsMargins(4, 0, 4, 0);
    dockLayout->addWidget(dxBarManager1Bar2);
    auto makeLargeButton = [this](const char *name, const QString &caption) {
        auto *b = new QToolButton(dxBarManager1Bar2);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(48, 48));
        b->setAutoRaise(true);
        // A click on a button leaves the keyboard focus where it was, so typing can go on in the
        // search box.
        b->setFocusPolicy(Qt::NoFocus);
        dxBarManager1Bar2->addWidget(b);
        return b;
    };
    dxBarLargeButton2 = makeLargeButton("dxBarLargeButton2", QStringLiteral("Перевести"));
    dxBarLargeButton2->setProperty("sorbekAction", QVariant::fromValue<QObject *>(acTrans));
    connect(dxBarLargeButton2, &QToolButton::clicked, acTrans, &QAction::trigger);
    dxBTJKb = makeLargeButton("dxBTJKb", QStringLiteral("Тадж..."));
    dxBTJKb->setCheckable(true);
    dxBTJKb->setToolTip(QStringLiteral("Таджикская клавиатура"));
    dxBarLargeButton1 = makeLargeButton("dxBarLargeButton1", QStringLiteral("Google"));
    dxBarLargeButton1->setToolTip(QStringLiteral("Поиск в Google"));
    layout->addWidget(dxBarDockControl1);

    setCentralWidget(centre);
    TntDBGrid1->setFocus();
}

void Tfrmmain::applyDesignFonts() {
    auto font = [](const char *family, int points) {
        QFont f{QLatin1String(family)};
        f.setPointSize(points);
        return f;
    };
    // Set on the window first: child widgets inherit it, and the fonts below then replace it on
    // the controls that need their own.
    setFont(font("MS Sans Serif", 8));
    QFont listFont = font("Palatino Linotype", 10);
    listFont.setFixedPitch(true);
    TntDBGrid1->setFont(listFont);
    TEdit->setFont(font("Palatino Linotype", 10));
    for (QWidget *bar : {static_cast<QWidget *>(dxBarManager1Bar1), static_cast<QWidget *>(dxbrManager1Bar),
                         static_cast<QWidget *>(dxBarManager1Bar2), static_cast<QWidget *>(dxNaprPerev)})
        bar->setFont(font("Tahoma", 8));
    for (QMenu *menu : {N2, dxBarSubItem1, N3})
        menu->setFont(font("Tahoma", 8));
}

void Tfrmmain::describeForScreenReaders() {
    // Russian design texts; the language files replace them like every other text.
    TEdit->setAccessibleName(QStringLiteral("Поле поиска"));
    TEdit->setAccessibleDescription(
        QStringLiteral("Введите начало слова: список перейдёт к первому подходящему"));
    TntDBGrid1->setAccessibleName(QStringLiteral("Список слов"));
    dxNaprPerev->setAccessibleName(QStringLiteral("Направление перевода"));
    dxBarLargeButton2->setAccessibleName(QStringLiteral("Перевести"));
    dxBTJKb->setAccessibleName(QStringLiteral("Таджикская клавиатура"));
    dxBarLargeButton1->setAccessibleName(QStringLiteral("Поиск в Google"));
}

void Tfrmmain::buildKeyboardAndTray() {
    dxBarLargeButton2->setIcon(images::translateButtonIcon());
    dxBTJKb->setIcon(images::keyboardButtonIcon());
    dxBarLargeButton1->setIcon(images::webSearchButtonIcon());
    connect(dxBTJKb, &QToolButton::clicked, this, [this] { runGuarded([this] { dxBTJKbClick(); }); });
    connect(dxBarLargeButton1, &QToolButton::clicked, this,
            [this] { runGuarded([this] { dxBarLargeButton1Click(); }); });

    dxFDP = new TajikKeyboard(TEdit, tntspr, images::cxImageList1(), this);
    WindowOrder::instance().registerWindow(dxFDP);
    // The keyboard starts shown with its toggle pressed; closing its window releases the toggle.
    dxBTJKb->setChecked(true);
    // setChecked does not emit clicked, so neither the call above nor this one runs dxBTJKbClick;
    // the keyboard first appears from showEvent.
    connect(dxFDP, &TajikKeyboard::closedByUser, dxBTJKb, [this] { dxBTJKb->setChecked(false); });
    m_tray = new TrayController(this, dxFDP, this);
}

void Tfrmmain::dxBTJKbClick() {
    // Qt has flipped the toggle by the time clicked arrives, so this reads the new state: pressed
    // means show.
    if (dxBTJKb->isChecked())
        dxFDP->show();
    else
        dxFDP->hide();
}

void Tfrmmain::FormResize() {
    dxFDP->setFloatPosition(placement::keyboardPositionAfterResize(frameGeometry()));
}

void Tfrmmain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // The keyboard is made near the end of the constructor, so the test covers a resize event that
    // comes sooner.
    if (dxFDP)
        FormResize();
}

// Event positions leave out the window frame, so only their difference is used: a move from (100,
// 80) to (130, 90) is a step of (30, 10), and a frame corner now at (122, 60) was at (92, 50).
void Tfrmmain::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (!dxFDP)
        return;
    // The placement is computed from where the window was before the move.
    const QRect before(frameGeometry().topLeft() - (event->pos() - event->oldPos()), frameGeometry().size());
    dxFDP->setFloatPosition(placement::keyboardPositionBeforePlacementChange(before));
}

void Tfrmmain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Later showings, such as a return from the tray, keep the place the user gave the window.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Centred on the desktop when first shown.
    if (const QScreen *s = screen()) {
        // move() takes the corner of the frame, so the rectangle centred is the frame, title bar
        // included. The available geometry leaves out the taskbar.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    // Runs after the centring and before the keyboard is shown, so it is placed by the window's
    // final position.
    FormResize();
    if (dxBTJKb->isChecked())
        dxFDP->show();
}

// ActivationChange also arrives when the window loses activation, so the store check asks whether
// it is active now.
void Tfrmmain::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Queued: the check may show a message box, which has no place inside the activation itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_storeCheck)
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { m_storeCheck(); }); }, Qt::QueuedConnection);
    // Queued so that the tray controller acts after this state change has been handled. The
    // pointer is null until the constructor's last builder has run.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray)
        QMetaObject::invokeMethod(m_tray, &TrayController::minimiseToTray, Qt::QueuedConnection);
}

void Tfrmmain::dxBarLargeButton1Click() {
    const QUrl url = webSearchUrl(m_settings.webSearchHost(), m_settings.webSearchCx(),
                                  m_settings.webSiteAddress(), TEdit->text());
    if (url.isValid())
        urlopener::open(url);
}

bool Tfrmmain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Panel2 && event->type() == QEvent::Resize)
        Panel2Resize();
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::Panel2Resize() {
    // The box starts at x = -1, so in a 276 px panel it becomes 275 px wide and ends 2 px short of
    // the right edge. The list's column becomes 261 px, 15 less than the panel.
    TEdit->resize(Panel2->width() - 1, TEdit->height());
    TntDBGrid1->setColumnWidth(0, Panel2->width() - 15);
}

// Qt does not support exceptions thrown out of slots, so a handler that can throw should be
// connected through here. It runs at once, on the caller's stack.
void Tfrmmain::runGuarded(const std::function<void()> &handler) {
    // An error that ends a handler is shown in the application's error box; the program goes on.
    try {
        handler();
    } catch (const std::exception &e) {
        messages::showError(QString::fromStdString(e.what()), this);
    }
}

void Tfrmmain::dxBarButton3Click() {
    if (m_languageChosen)
        m_languageChosen(LanguageManager::kRussian);
}

void Tfrmmain::dxBarButton4Click() {
    if (m_languageChosen)
        m_languageChosen(LanguageManager::kEnglish);
}

void Tfrmmain::mnDictionariesClick() {
    if (m_openDictionaries)
        m_openDictionaries();
}

void Tfrmmain::N5Click() {
    // Null until setAboutWindow is called, and a click before that does nothing. exec() returns
    // only when the dialog is closed.
    if (m_about)
        m_about->exec();
}

std::vector<TCardFrm *> Tfrmmain::cards() const {
    return m_cards.cards();
}

// Keys that a focused child ignores also travel up to here and move the focus. The key itself goes
// to the base class, not into the search box.
void Tfrmmain::keyPressEvent(QKeyEvent *event) {
    // FormKeyDown: a key while the window itself has the focus sends the focus to the search box.
    focusSearchBox();
    QMainWindow::keyPressEvent(event);
}

void Tfrmmain::focusSearchBox() {
    const bool hadFocus = TEdit->hasFocus();
    activateWindow();
    // The box already had the focus, so its cursor and selection stay as they are and typing goes
    // on where it was.
    if (hadFocus)
        return;
    TEdit->setFocus(Qt::OtherFocusReason);
    // The window may only become active later, and then the box gets the focus "by activation"; coming from
    // another control it still selects its whole text, so the next letter typed starts a new word.
    TEdit->selectAll();
}
