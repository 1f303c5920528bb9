// The lookup window `frmmain` (class Tfrmmain): word list, search box, menus, direction bar and button bar.
// Its creation handler runs the start-up sequence; its handlers carry the names the language files and the
// rest of the program know them by. Closing it ends the program.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TDMain;
class TCardFrm;
class WordGrid;
class WordListModel;
class SearchEdit;
class AppSettings;
class DataModuleArticles;
class LanguageManager;
class TajikKeyboard;
class TrayController;
class TfrmAbout;

// Holds the command categories of the bars (shown nowhere but kept for the language files).
class BarManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Categories MEMBER m_categories)
public:
    explicit BarManager(QObject *parent);
    QStringList m_categories;
};

class Tfrmmain : public QMainWindow {
    Q_OBJECT
public:
    Tfrmmain(TDMain *dataModule, const AppSettings &settings, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    // The start-up sequence: settings, connection, datasets, saved language. False when the connection failed
    // (the user has been told; the caller ends the program).
    bool FormCreate();

    // Components, by the names the language files address them with.
    WordGrid *TntDBGrid1 = nullptr;
    QFrame *Panel2 = nullptr;
    SearchEdit *TEdit = nullptr;
    QLineEdit *tntspr = nullptr;
    QMenuBar *dxBarManager1Bar1 = nullptr;
    QToolBar *dxbrManager1Bar = nullptr;
    QToolBar *dxBarManager1Bar2 = nullptr;
    QWidget *dxBarDockControl1 = nullptr;
    QComboBox *dxNaprPerev = nullptr;
    QAction *acTrans = nullptr;
    QMenu *N2 = nullptr;
    QAction *N4 = nullptr;
    QMenu *dxBarSubItem1 = nullptr;
    QAction *dxBarButton3 = nullptr;
    QAction *dxBarButton4 = nullptr;
    QMenu *N3 = nullptr;
    QAction *N5 = nullptr;
    QToolButton *dxBarLargeButton2 = nullptr;
    QToolButton *dxBTJKb = nullptr;
    QToolButton *dxBarLargeButton1 = nullptr;
    BarManager *dxBarManager1 = nullptr;
    LanguageManager *CnLangManager1 = nullptr;
    TajikKeyboard *dxFDP = nullptr;   // the floating Tajik keyboard window
    TrayController *m_tray = nullptr; // owns the tray icon JvTrayIcon1

    // Handlers.
    void TEditChange();
    void TEditKeyPress(const QString &key);
    void TntDBGrid1CellClick();
    void TntDBGrid1MouseWheelUp();
    void TntDBGrid1KeyPress(const QString &key);
    void TntDBGrid1KeyDown();
    void acTransExecute();
    void dxNaprPerevChange();
    void Panel2Resize();
    void RestoreSavedLanguage();
    void dxBarButton3Click();
    void dxBarButton4Click();
    void N5Click();
    void dxBTJKbClick();
    void dxBarLargeButton1Click();
    void FormResize();

    // The About window, created after this one; "О программе" shows it.
    void setAboutWindow(TfrmAbout *about) { m_about = about; }

    // Moves the keyboard focus to the search box, activating this window; the box selects its whole text.
    void focusSearchBox();
    // The article cards created so far (owned by the application through this window).
    std::vector<TCardFrm *> cards() const;

    TDMain *dataModule() const { return m_dm; }
    WordListModel *wordListModel() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override; // FormKeyDown
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildBars();
    void buildCentre();
    void buildKeyboardAndTray();
    void applyDesignFonts();
    void describeForScreenReaders();
    void listPick();
    void runGuarded(const std::function<void()> &handler);
    TCardFrm *chooseCard();
    void switchAndSaveLanguage(int index);

    TDMain *m_dm;
    const AppSettings &m_settings;
    WordListModel *m_model = nullptr;
    std::unique_ptr<DataModuleArticles> m_articles;
    TfrmAbout *m_about = nullptr;
    bool m_shownOnce = false;
    std::vector<std::unique_ptr<TCardFrm>> m_cards;
};
