// The dictionaries window `frmDictionaries` (class TfrmDictionaries): for each direction the number of
// entries and the files they came from; import of a TSV, StarDict tabfile or Lingvo DSL file into a
// direction (replacing or adding to it) and export of a direction to TSV. The work runs on a thread of its
// own with a progress bar and Cancel; the window stays usable and closing it while work runs cancels the
// work. Created by the program on first use and kept; GUI thread only.
#pragma once

#include "store/building/storesources.h"
#include "ui/dictionaries/dictionarywork.h"

#include <QDialog>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TfrmDictionaries : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TfrmDictionaries") // its texts' key in the language files
    // Texts composed at run time, replaced by the language files like every other text.
    Q_PROPERTY(QString EntriesFormat READ entriesFormat WRITE setEntriesFormat)
    Q_PROPERTY(QString SourceLineFormat READ sourceLineFormat WRITE setSourceLineFormat)
    Q_PROPERTY(QString NoSourceText READ noSourceText WRITE setNoSourceText)
    Q_PROPERTY(QString ProgressFormat MEMBER m_progressFormat)
    Q_PROPERTY(QString ImportDoneFormat MEMBER m_importDoneFormat)
    Q_PROPERTY(QString ExportDoneFormat MEMBER m_exportDoneFormat)
    Q_PROPERTY(QString CancelledText MEMBER m_cancelledText)
    Q_PROPERTY(QString ImportFailedText MEMBER m_importFailedText)
    Q_PROPERTY(QString ExportFailedText MEMBER m_exportFailedText)
    Q_PROPERTY(QString UnknownFormatText MEMBER m_unknownFormatText)
    Q_PROPERTY(QString StoreUnreadableText MEMBER m_storeUnreadableText)
    Q_PROPERTY(QString ReaderCannotImportText MEMBER m_readerCannotImportText)
    Q_PROPERTY(QString ImportDialogTitle MEMBER m_importDialogTitle)
    Q_PROPERTY(QString ExportDialogTitle MEMBER m_exportDialogTitle)
public:
    // `openEditor` opens the store's editor, a connection of its own, whatever keeps the store.
    // `storeChanged` runs on the GUI thread after every import (the program reopens its own connection
    // there).
    TfrmDictionaries(dictionaries::OpenEditor openEditor, std::function<void()> storeChanged,
                     QWidget *parent = nullptr);
    ~TfrmDictionaries() override;

    // Components, by the names the language files address them with.
    QLabel *lblTjRu, *lblTjRuInfo, *lblRuTj, *lblRuTjInfo, *lblDirection, *lblStatus;
    QComboBox *cbDirection;
    QGroupBox *gbImportMode;
    QRadioButton *rbReplace, *rbAppend;
    QPushButton *btnImport, *btnExport, *btnCancel, *btnClose;
    QProgressBar *pbProgress;

    // Reads the counts and sources again from the store.
    void refresh();
    bool busy() const { return m_thread != nullptr; }

    // Where the file dialogs come from: QFileDialog unless a test puts its own answer in. An empty path is
    // a dialog cancelled.
    enum class FileChoice { Import, Export };
    using FileChooser = std::function<QString(FileChoice, const QString &suggested, QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);
    // Called on the worker's thread with each progress report before the window hears of it (tests use it to
    // act at an exact point of the work).
    static void setWorkerProgressHook(dictionaries::ProgressCallback hook);

    QString entriesFormat() const { return m_entriesFormat; }
    void setEntriesFormat(const QString &text);
    QString sourceLineFormat() const { return m_sourceLineFormat; }
    void setSourceLineFormat(const QString &text);
    QString noSourceText() const { return m_noSourceText; }
    void setNoSourceText(const QString &text);

signals:
    void workProgressed(qint64 rows, int percent);
    void workFinished(dictionaries::WorkResult::Outcome outcome);

public slots:
    void reject() override; // Esc: cancels running work, else closes

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Work { Import, Export };
    using Job = std::function<dictionaries::WorkResult(const dictionaries::ProgressCallback &,
                                                       const std::atomic_bool &)>;
    void importFile();
    void exportFile();
    void cancelWork();
    void start(Work work, Job job);
    void showProgress(const dictionaries::WorkProgress &progress);
    void workDone();
    void setBusy(bool busy);
    void showSummaries();
    store::DictTable chosenTable() const;
    QString chooseFile(FileChoice choice, const QString &suggested);

    dictionaries::OpenEditor m_openEditor;
    std::function<void()> m_storeChanged;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancel{false};
    Work m_work = Work::Import;
    QString m_workFile;
    dictionaries::WorkResult m_result; // written by the worker, read once it has finished
    std::array<std::optional<store::TableSummary>, 2> m_summaries; // Tajik–Russian, Russian–Tajik
    QString m_summaryError;

    QString m_entriesFormat = QStringLiteral("Статей: %1");
    QString m_sourceLineFormat = QStringLiteral("%1 (%2), %3, строк: %4");
    QString m_noSourceText = QStringLiteral("Источник не записан");
    QString m_progressFormat = QStringLiteral("Строк: %1, %2%");
    QString m_importDoneFormat = QStringLiteral("Импорт завершён: прочитано строк %1, в словаре статей %2");
    QString m_exportDoneFormat = QStringLiteral("Экспорт завершён: записано строк %1 в %2");
    QString m_cancelledText = QStringLiteral("Отменено; словари не изменены");
    QString m_importFailedText = QStringLiteral("Импорт не выполнен, словари не изменены:");
    QString m_exportFailedText = QStringLiteral("Экспорт не выполнен:");
    QString m_unknownFormatText =
        QStringLiteral("Формат файла %1 неизвестен: ожидается .tsv, .tab, .txt (StarDict) или .dsl (Lingvo)");
    QString m_storeUnreadableText = QStringLiteral("Словари не читаются: %1");
    QString m_readerCannotImportText =
        QStringLiteral("Импортировать словари в общее хранилище могут только редакторы. Ничего не изменено.");
    QString m_importDialogTitle = QStringLiteral("Импорт словаря");
    QString m_exportDialogTitle = QStringLiteral("Экспорт словаря в TSV");
};
