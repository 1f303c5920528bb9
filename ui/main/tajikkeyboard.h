// The floating Tajik keyboard `dxFDP`: a tool window owned by the main window (so it stays above it) holding
// the panel `dxDP` with eleven letter buttons and a Backspace. A letter is appended to the end of the search
// box and the search box gets the focus back; Backspace acts in the search box as a typed Backspace would.
// The search box and the letter field are borrowed from the main window and must outlive this window.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class ImageList;
class NavPanelButton;
class QLineEdit;

// The keyboard's panel. Its caption is the keyboard window's title.
class KeyboardPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit KeyboardPanel(QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

private:
    QString m_caption;
};

class TajikKeyboard : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TajikKeyboard") // its texts' key in the language files
    // Screen coordinates of the window's outer top-left corner; setting either moves the window at once.
    Q_PROPERTY(int FloatLeft READ floatLeft WRITE setFloatLeft)
    Q_PROPERTY(int FloatTop READ floatTop WRITE setFloatTop)
public:
    // `searchBox` receives the letters; `letterField` holds the letter string "ӯҷқӣҳғ" the tagged buttons
    // read (1-based, by their Tag); `images` supplies the button images; `mainWindow` owns this window.
    TajikKeyboard(QLineEdit *searchBox, QLineEdit *letterField, const ImageList &images, QWidget *mainWindow);

    KeyboardPanel *dxDP = nullptr;
    NavPanelButton *JvNavPanelButton1 = nullptr;  // Й
    NavPanelButton *JvNavPanelButton32 = nullptr; // Ӣ
    NavPanelButton *JvNavPanelButton4 = nullptr;  // Ӯ
    NavPanelButton *JvNavPanelButton3 = nullptr;  // Қ
    NavPanelButton *JvNavPanelButton27 = nullptr; // Ҷ
    NavPanelButton *JvNavPanelButton9 = nullptr;  // Ё
    NavPanelButton *JvNavPanelButton8 = nullptr;  // Н
    NavPanelButton *JvNavPanelButton7 = nullptr;  // Ғ
    NavPanelButton *JvNavPanelButton6 = nullptr;  // Ш
    NavPanelButton *JvNavPanelButton11 = nullptr; // Ҳ
    NavPanelButton *JvNavPanelButton21 = nullptr; // Backspace

    // The eleven buttons from left to right.
    QList<NavPanelButton *> buttons() const;

    // Caption buttons: appends the sender's caption, lower-cased.
    void JvNavPanelButton1Click(NavPanelButton *sender);
    // Image letter buttons: appends the letter at the sender's Tag in the letter string, as it is.
    void JvNavPanelButton4Click(NavPanelButton *sender);
    // Backspace: focuses the search box (a box focused from another control selects its whole text), then
    // delivers one Backspace key press to it.
    void JvNavPanelButton21Click(NavPanelButton *sender);

    // Moves the window so that its outer frame's top-left corner is at `frameTopLeft` (screen coordinates).
    void setFloatPosition(QPoint frameTopLeft);
    int floatLeft() const;
    int floatTop() const;
    void setFloatLeft(int left);
    void setFloatTop(int top);

signals:
    // The window's own close button hid it.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void appendLetter(const QString &letter);
    bool focusSearchBox();

    QLineEdit *m_searchBox;
    QLineEdit *m_letterField;
};
