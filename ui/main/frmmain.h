// The lookup window `frmmain` (class Tfrmmain): word list, search box, menus, direction bar and button bar.
// Its handlers carry the names the language files and the rest of the program know them by; what they do
// beyond the window (the cards, the saved language) belongs to the services the program hands it. Closing it
// ends the program.
#pragma once

#include "ui/fulltext/fulltextwindow.h"

#include <QMainWindow>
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
class CardManager;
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
    // The language files address this class's texts by this key, whatever the class is called.
    Q_CLASSINFO("LanguageKey", "Tfrmmain")
    // The words that lead the suggestions beneath the no-translation message.
    Q_PROPERTY(QString SimilarWords MEMBER m_similarWords)
public:
    // `cards` holds the article cards the translate command shows; it and the data module must outlive the
    // window.
    Tfrmmain(TDMain *dataModule, const AppSettings &settings, CardManager &cards, QWidget *parent = nullptr);
    ~Tfrmmain() override;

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
    QAction *N6 = nullptr; // "Поиск в статьях…" (Ctrl+F)
    QMenu *dxBarSubItem1 = nullptr;
    QAction *dxBarButton3 = nullptr;
    QAction *dxBarButton4 = nullptr;
    QAction *mnDictionaries = nullptr; // "Словари…": the dictionaries window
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
    void dxBarButton3Click();
    void dxBarButton4Click();
    void N5Click();
    void mnDictionariesClick();
    void dxBTJKbClick();
    void dxBarLargeButton1Click();
    void FormResize();
    void N6Click(); // shows the search-in-articles window, creating it the first time

    // Opens the article of the entry with this code in the current direction in a card, by the card rules
    // the translate command follows; nothing when the code has no article row.
    void showArticleCard(qint64 code, const QString &headword);
    // The search-in-articles window, once it has been asked for.
    std::unique_ptr<TfrmFullText> frmFullText;

    // What makes sure the store in use is the one now under the store path, run at this window's activation
    // and before each lookup; set by the program.
    void setStoreCheck(std::function<void()> check) { m_storeCheck = std::move(check); }
    // After the store was reopened: the word list where the search box's text puts it, as typing it did.
    void searchAgain();

    // The About window, created after this one; "О программе" shows it.
    void setAboutWindow(TfrmAbout *about) { m_about = about; }
    // What the language menu does with the index it picks (switch and save); set by the program.
    using LanguageChosen = std::function<void(int index)>;
    void setLanguageChosen(LanguageChosen chosen) { m_languageChosen = std::move(chosen); }
    // What "Словари…" does (the program opens its dictionaries window); set by the program.
    void setDictionariesOpener(std::function<void()> open) { m_openDictionaries = std::move(open); }

    // Whether the most recent search (or list pick) positioned the word list on a headword; the translate
    // command refuses while it is false.
    bool LastLocateFound = false;
    // Set by a list pick so that the search-box change the pick itself causes does not search again.
    bool SkipNextSearch = false;

    // Moves the keyboard focus to the search box, activating this window; the box selects its whole text.
    void focusSearchBox();
    // The article cards created so far.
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
    bool searchTypedText(bool skipAsTyped);

    TDMain *m_dm;
    const AppSettings &m_settings;
    CardManager &m_cards;
    WordListModel *m_model = nullptr;
    TfrmAbout *m_about = nullptr;
    LanguageChosen m_languageChosen;
    std::function<void()> m_openDictionaries;
    std::function<void()> m_storeCheck;
    bool m_shownOnce = false;
    QString m_similarWords = QStringLiteral("Похожие слова:");
};
