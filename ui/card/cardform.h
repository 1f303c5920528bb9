// The article card: a top-level window that shows one article (headword, text, closing rule) in a
// read-only viewer and sends every key back to the main window's search box. Closing only hides
// it; the creator owns it. User-interface thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ArticleSource;
class ArticleViewer;
class QTextDocument;
class QToolBar;
class QToolButton;

class TCardFrm : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TCardFrm") // its texts' key in the language files
    // 1 marks a window as an article card; every other window of the program has 0.
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    // Said at the end of the card when a reference leads to a headword the direction lacks; %1 the headword.
    Q_PROPERTY(QString MissingReferenceText MEMBER m_missingReferenceText)

public:
    static constexpr int kCardTag = 1;

    // Shows a message to the user; replaced in tests so that nothing waits for a click.
    using MessageBoxHook = std::function<void(QWidget *parent, const QString &text)>;

    explicit TCardFrm(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The card does not own the source; it must outlive the card or be reset first.
    void setArticleSource(ArticleSource *source) { m_source = source; }
    ArticleSource *articleSource() const { return m_source; }

    // Removes every item and the selection; the next fill starts at the top.
    void clearViewer();

    // Appends the headword, the article and the rule, lays the document out and repaints.
    // A missing headword or article is shown as empty text.
    void fill(const std::optional<QString> &headword, const std::optional<QString> &article);

    // Looks the article up by the headword's code and fills the card; when there is none, shows
    // the blank message and leaves the viewer as it is. Errors of the source reach the caller.
    void FillinRv(const QString &code);

    // The message for a code without an article: a plain box whose text is a single space.
    void showNoArticleMessage();

    // Shows the card of the headword a reference of the article leads to, in the same direction; when the
    // direction lacks it, says so at the end of this card.
    void followReference(const QString &headword);

    QTextDocument *document() const;
    ArticleViewer *viewer() const { return m_viewer; }

    // Replaces the message-box display for every card; returns the previous hook. An empty hook
    // restores the real message box.
    static MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

signals:
    // Asks the main window to put the keyboard focus in its search box.
    void focusSearchBoxRequested();

public slots:
    // A key went down in the viewer. Every key but Ctrl itself sends the user back to the search box.
    void RVKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A key went down while the window itself had the focus: every key, Ctrl included.
    void TntFormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeAtDesignedGeometry();

    int m_tag = kCardTag;
    QString m_missingReferenceText = QStringLiteral("\u201C%1\u201D is not in this dictionary.");
    ArticleSource *m_source = nullptr;
    bool m_placedForFrame = false;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_toggleButton = nullptr;
    QToolButton *m_pushButton = nullptr;
    ArticleViewer *m_viewer = nullptr;
};
