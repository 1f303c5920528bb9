#pragma once
// Switching the interface language: which language is current and loaded, its translation table and
// default font, and the translation pass over every window and data module. Knows no concrete window;
// reports nothing (a language file that cannot be read leaves the texts as they are). GUI thread only.

#include "lang/fontdescription.h"
#include "lang/translationtable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// One entry of the fixed language table; its position is the language index.
struct LanguageEntry {
    QString name;
    int localeId; // Windows locale identifier, as the file's !LanguageID states it
    QString fileName;
};

class LanguageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CurrentLanguageIndex READ CurrentLanguageIndex WRITE setCurrentLanguageIndex)

public:
    static constexpr int kNoLanguage = -1;
    static constexpr int kEnglish = 0;
    static constexpr int kRussian = 1;

    // The windows a translation pass visits, in the order given.
    using WindowSource = std::function<QList<QWidget *>()>;

    // 0 "ENU" 1033, 1 "RUS" 1049.
    static const QList<LanguageEntry> &languages();

    // languageDirectory: where "<fileName>.txt" are looked for (the program passes the executable's).
    explicit LanguageManager(const QString &languageDirectory, QObject *parent = nullptr);

    int CurrentLanguageIndex() const { return m_current; }

    // The switch: the same index does nothing; otherwise the index is taken whatever it is, the file of
    // language 0 or 1 is read when that language is not the loaded one, and every window and data module
    // is translated with the table of the loaded language.
    void setCurrentLanguageIndex(int index);

    // Two switches, each to |index - 1|: re-applies the current language to windows created since the
    // last switch (and moves an index outside 0 and 1 by that rule).
    void RefreshLanguage();

    // The language whose file was read, or tried, last (kNoLanguage before the first read).
    int loadedLanguageIndex() const { return m_loaded; }
    const TranslationTable &translationTable() const { return m_table; }

    // Set from the system UI font and the file's "!TranslationDefaultFont" on each successful read;
    // never unset afterwards.
    bool isDefaultFontSet() const { return m_defaultFontSet; }
    const FontSpec &defaultFont() const { return m_defaultFont; }

    QString languageDirectory() const { return m_directory; }
    // Path of a language's file; empty for an index outside the table.
    QString languageFilePath(int index) const;

    // Without a source, a pass visits the application's top-level windows (not menus, tooltips or splash
    // screens), those met at an earlier pass first; Qt keeps no creation order, so a program that needs one
    // passes its own list.
    void setWindowSource(WindowSource source);
    QList<QWidget *> windows() const;

    // Data modules are translated after the windows, in the order added; each is added once.
    void addDataModule(QObject *module);

signals:
    // After every switch that ran a translation pass (not after a switch to the current index).
    void languageSwitched(int index);

private:
    void readLanguage(int index);
    void translateWindow(QWidget *window);

    QString m_directory;
    int m_current = kNoLanguage;
    int m_loaded = kNoLanguage;
    TranslationTable m_table;
    FontSpec m_defaultFont;
    bool m_defaultFontSet = false;
    WindowSource m_windowSource;
    mutable QList<QPointer<QWidget>> m_knownWindows;
    QList<QPointer<QObject>> m_dataModules;
};
