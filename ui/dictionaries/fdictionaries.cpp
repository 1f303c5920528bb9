/*
 * Runs a non-modal dialog that shows what each dictionary direction holds and does imports and
 * exports on a worker thread, one at a time. A command collects its choices on the GUI thread,
 * copies them into a request and passes start() a job. The worker's reports and its end come back
 * as queued calls to showProgress() and workDone(). While it runs, the GUI side only sets
 * m_cancel; m_result belongs to the worker until workDone() has waited for the thread.
 */
#include "ui/dictionaries/fdictionaries.h"

#include "store/file/storeerror.h"
#include "ui/common/messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using dictionaries::WorkProgress;
using dictionaries::WorkResult;

namespace {

// One chooser for the whole process; while it is empty, chooseFile() opens the real file dialogs.
TfrmDictionaries::FileChooser &fileChooser() {
    static TfrmDictionaries::FileChooser chooser;
    return chooser;
}

// Called on the worker's thread. start() takes a copy, so a hook set during a work counts from the
// next one on.
dictionaries::ProgressCallback &workerProgressHook() {
    static dictionaries::ProgressCallback hook;
    return hook;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

void TfrmDictionaries::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

void TfrmDictionaries::setWorkerProgressHook(dictionaries::ProgressCallback hook) {
    workerProgressHook() = std::move(hook);
}

// Builds the widgets, then enters the idle state and reads the store, so the store is opened once
// before the dialog is shown. storeChanged may be empty; workDone() tests it before the call.
TfrmDictionaries::TfrmDictionaries(dictionaries::OpenEditor openEditor, std::function<void()> storeChanged,
                                   QWidget *parent)
    : QDialog(parent), m_openEditor(std::move(openEditor)), m_storeChanged(std::move(storeChanged)) {
    setObjectName(QStringLiteral("frmDictionaries"));
    setWindowTitle(QStringLiteral("Словари"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    auto *layout = new QVBoxLayout(this);

    // What the store holds, per direction.
    auto *summary = new QGridLayout;
    lblTjRu = makeLabel(this, "lblTjRu", QStringLiteral("Таджикско-русский:"));
    lblTjRuInfo = makeLabel(this, "lblTjRuInfo", QString());
    lblRuTj = makeLabel(this, "lblRuTj", QStringLiteral("Русско-таджикский:"));
    lblRuTjInfo = makeLabel(this, "lblRuTjInfo", QString());
    for (QLabel *info : {lblTjRuInfo, lblRuTjInfo}) {
        info->setWordWrap(true);
        // Lets the user select and copy the summary text.
        info->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A wrapping label can shrink to a very narrow column; the minimum keeps its lines
        // readable.
        info->setMinimumWidth(360);
    }
    summary->addWidget(lblTjRu, 0, 0, Qt::AlignTop);
    summary->addWidget(lblTjRuInfo, 0, 1);
    summary->addWidget(lblRuTj, 1, 0, Qt::AlignTop);
    summary->addWidget(lblRuTjInfo, 1, 1);
    summary->setColumnStretch(1, 1);
    layout->addLayout(summary);

    // Which direction the commands work on, and what an import does to it.
    auto *direction = new QHBoxLayout;
    lblDirection = makeLabel(this, "lblDirection", QStringLiteral("&Направление:"));
    cbDirection = new QComboBox(this);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    // The order matters: chosenTable() maps index 1 to Russian-Tajik and index 0 to Tajik-Russian.
    cbDirection->addItems({QStringLiteral("Таджикско-русский"), QStringLiteral("Русско-таджикский")});
    // The buddy is what receives the focus when the label's mnemonic is pressed.
    lblDirection->setBuddy(cbDirection);
    direction->addWidget(lblDirection);
    direction->addWidget(cbDirection, 1);
    layout->addLayout(direction);

    gbImportMode = new QGroupBox(QStringLiteral("Импорт в выбранное направление"), this);
    gbImportMode->setObjectName(QStringLiteral("gbImportMode"));
    auto *mode = new QVBoxLayout(gbImportMode);
    // The two radio buttons share a parent, which makes them exclude each other without a button
    // group.
    rbAppend = new QRadioButton(QStringLiteral("&Добавить статьи к словарю"), gbImportMode);
    rbAppend->setObjectName(QStringLiteral("rbAppend"));
    rbReplace = new QRadioButton(QStringLiteral("&Заменить словарь статьями файла"), gbImportMode);
    rbReplace->setObjectName(QStringLiteral("rbReplace"));
    rbAppend->setChecked(true); // the choice that loses nothing
    mode->addWidget(rbAppend);
    mode->addWidget(rbReplace);
    layout->addWidget(gbImportMode);

    auto *commands = new QHBoxLayout;
    btnImport = makeButton(this, "btnImport", QStringLiteral("&Импорт…"));
    btnExport = makeButton(this, "btnExport", QStringLiteral("&Экспорт в TSV…"));
    commands->addWidget(btnImport);
    commands->addWidget(btnExport);
    commands->addStretch(1);
    layout->addLayout(commands);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    layout->addWidget(pbProgress);
    lblStatus = makeLabel(this, "lblStatus", QString());
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    auto *closing = new QHBoxLayout;
    closing->addStretch(1);
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("&Отмена"));
    btnClose = makeButton(this, "btnClose", QStringLiteral("За&крыть"));
    closing->addWidget(btnCancel);
    closing->addWidget(btnClose);
    layout->addLayout(closing);

    // Enter imports; the other buttons act on Space or their mnemonic, never on a stray Enter.
    for (QPushButton *b : {btnExport, btnCancel, btnClose})
        b->setAutoDefault(false);
    btnImport->setDefault(true);
    // Each call puts its second widget right after its first, so the pairs have to be chained in
    // this order.
    setTabOrder(cbDirection, rbAppend);
    setTabOrder(rbAppend, rbReplace);
    setTabOrder(rbReplace, btnImport);
    setTabOrder(btnImport, btnExport);
    setTabOrder(btnExport, btnCancel);
    setTabOrder(btnCancel, btnClose);

    // Russian design texts; the language files replace them like every other text.
    lblTjRuInfo->setAccessibleName(QStringLiteral("Таджикско-русский словарь"));
    lblRuTjInfo->setAccessibleName(QStringLiteral("Русско-таджикский словарь"));
    cbDirection->setAccessibleName(QStringLiteral("Направление"));
    gbImportMode->setAccessibleName(QStringLiteral("Что делает импорт"));
    rbAppend->setAccessibleName(QStringLiteral("Добавить статьи к словарю"));
    rbReplace->setAccessibleName(QStringLiteral("Заменить словарь статьями файла"));
    btnImport->setAccessibleName(QStringLiteral("Импорт"));
    btnExport->setAccessibleName(QStringLiteral("Экспорт в TSV"));
    pbProgress->setAccessibleName(QStringLiteral("Ход работы"));
    lblStatus->setAccessibleName(QStringLiteral("Состояние"));
    btnCancel->setAccessibleName(QStringLiteral("Отмена"));
    btnClose->setAccessibleName(QStringLiteral("Закрыть"));

    connect(btnImport, &QPushButton::clicked, this, &TfrmDictionaries::importFile);
    connect(btnExport, &QPushButton::clicked, this, &TfrmDictionaries::exportFile);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDictionaries::cancelWork);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDictionaries::close);
    // Both calls use the widgets made above, so they come last. setBusy(false) leaves Cancel
    // disabled and the commands enabled.
    setBusy(false);
    refresh();
}

// The worker writes to members of this object, so it must have ended before they go. It notices
// the flag at its next progress report, and until then this blocks. The result is dropped, because
// queued calls to a destroyed object are not delivered.
TfrmDictionaries::~TfrmDictionaries() {
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

store::DictTable TfrmDictionaries::chosenTable() const {
    // An index of -1, meaning no selection, also counts as Tajik-Russian.
    return cbDirection->currentIndex() == 1 ? store::DictTable::RussianTajik : store::DictTable::TajikRussian;
}

// Reads both summaries anew through a short-lived editor and redraws the labels. Clearing first
// means that a failure leaves both entries empty, which showSummaries() displays as unreadable
// together with the error.
void TfrmDictionaries::refresh() {
    m_summaries = {};
    m_summaryError.clear();
    try {
        const std::unique_ptr<store::DictionaryEditor> editor = m_openEditor();
        // The inner try exists because the editor is still alive in its handler and can give its
        // name for the message. If opening fails there is no editor, and the outer handlers show
        // the reason alone.
        try {
            const std::array<store::TableSummary, 2> summaries = editor->summaries();
            m_summaries[0] = summaries[0];
            m_summaries[1] = summaries[1];
        } catch (const store::EngineError &e) {
            m_summaryError = QStringLiteral("%1: %2").arg(editor->name(), QString::fromUtf8(e.what()));
        }
    } catch (const store::StoreError &e) {
        m_summaryError = e.text();
    } catch (const std::exception &e) {
        m_summaryError = QString::fromUtf8(e.what());
    }
    showSummaries();
}

// Draws from the cached summaries without opening the store, so the text setters can call it
// freely.
void TfrmDictionaries::showSummaries() {
    const QLocale locale;
    for (int i = 0; i < 2; ++i) {
        QLabel *info = i == 0 ? lblTjRuInfo : lblRuTjInfo;
        if (!m_summaries[size_t(i)]) {
            info->setText(m_storeUnreadableText.arg(m_summaryError));
            // Removes the paths left from an earlier successful read.
            info->setToolTip(QString());
            continue;
        }
        const store::TableSummary &summary = *m_summaries[size_t(i)];
        QStringList lines{m_entriesFormat.arg(summary.rows)};
        QStringList paths;
        // A missing source list and an empty one are shown alike.
        if (!summary.sources || summary.sources->empty())
            lines << m_noSourceText;
        else
            for (const store::SourceRecord &source : *summary.sources) {
                lines << m_sourceLineFormat
                             .arg(QFileInfo(source.file).fileName(), source.format,
                                  locale.toString(source.imported.toLocalTime(), QLocale::ShortFormat))
                             .arg(source.rows);
                // The label shows file names only; the full paths go into the tooltip.
                paths << source.file;
            }
        info->setText(lines.join(QLatin1Char('\n')));
        info->setToolTip(paths.join(QLatin1Char('\n')));
    }
}

// Like the two setters after it, redraws at once so that a changed text shows without reading the
// store again.
void TfrmDictionaries::setEntriesFormat(const QString &text) {
    m_entriesFormat = text;
    showSummaries();
}

void TfrmDictionaries::setSourceLineFormat(const QString &text) {
    m_sourceLineFormat = text;
    showSummaries();
}

void TfrmDictionaries::setNoSourceText(const QString &text) {
    m_noSourceText = text;
    showSummaries();
}

// Returns an empty string when the user cancels the dialog, and both callers then stop without a
// message. An installed chooser replaces both dialogs.
QString TfrmDictionaries::chooseFile(FileChoice choice, const QString &suggested) {
    if (fileChooser())
        return fileChooser()(choice, suggested, this);
    if (choice == FileChoice::Import)
        return QFileDialog::getOpenFileName(
            this, m_importDialogTitle, suggested,
            QStringLiteral("Lingvo DSL (*.dsl);;TSV (*.tsv);;StarDict tabfile (*.tab *.txt);;StarDict "
                           "(*.ifo);;dictd (*.index);;* (*)"));
    return QFileDialog::getSaveFileName(this, m_exportDialogTitle, suggested, QStringLiteral("TSV (*.tsv)"));
}

// Checks in turn that no work is running, that the store may be edited, that a file was chosen and
// that its name suggests a format. Failing one of them ends the command before a thread is
// started.
void TfrmDictionaries::importFile() {
    if (busy())
        return;
    // A reader of a shared store is told before choosing a file; nothing is written anywhere.
    try {
        // The editor is a temporary that goes at the end of this condition, so it is not kept open
        // while the file dialog is up.
        if (!m_openEditor()->mayEdit()) {
            lblStatus->setText(m_readerCannotImportText);
            messages::showMessage(m_readerCannotImportText, this);
            return;
        }
    } catch (const std::exception &e) {
        // If the store cannot be opened, the user sees the reason now and is not asked for a file.
        messages::showError(m_importFailedText + QStringLiteral("\n\n") + QString::fromUtf8(e.what()), this);
        return;
    }
    const QString path = chooseFile(FileChoice::Import, QString());
    if (path.isEmpty())
        return;
    const std::optional<store::SourceFormat> format = dictionaries::formatOfFile(path);
    if (!format) {
        messages::showMessage(m_unknownFormatText.arg(QFileInfo(path).fileName()), this);
        return;
    }
    // Takes a snapshot of the user's choices, since widgets may be read only on the GUI thread.
    dictionaries::ImportRequest request;
    request.openEditor = m_openEditor;
    request.table = chosenTable();
    request.format = *format;
    request.file = path;
    request.append = rbAppend->isChecked();
    m_workFile = path;
    // The job captures the request by value, because it runs after this function has returned.
    start(Work::Import,
          [request](const dictionaries::ProgressCallback &progress, const std::atomic_bool &cancel) {
              return dictionaries::runImport(request, progress, cancel);
          });
}

void TfrmDictionaries::exportFile() {
    if (busy())
        return;
    // Read once, so that the suggested file name and the exported table agree.
    const store::DictTable table = chosenTable();
    const QString path =
        chooseFile(FileChoice::Export, table == store::DictTable::TajikRussian ? QStringLiteral("tj-ru.tsv")
                                                                               : QStringLiteral("ru-tj.tsv"));
    if (path.isEmpty())
        return;
    dictionaries::ExportRequest request;
    request.openEditor = m_openEditor;
    request.table = table;
    request.file = path;
    // Kept for the message workDone() shows after a successful export.
    m_workFile = path;
    start(Work::Export,
          [request](const dictionaries::ProgressCallback &progress, const std::atomic_bool &cancel) {
              return dictionaries::runExport(request, progress, cancel);
          });
}

// Resets the state of the previous work, then creates and starts the thread. Callers check busy()
// first: replacing m_thread while it runs would destroy a running QThread.
void TfrmDictionaries::start(Work work, Job job) {
    m_work = work;
    // Has to be cleared before the thread starts, or the cancel of an earlier work would stop this
    // one at once.
    m_cancel = false;
    m_result = {};
    lblStatus->clear();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    setBusy(true);
    // Reports cross to the GUI thread queued; the destructor waits for the worker, so none outlives `this`.
    dictionaries::ProgressCallback progress = [this, hook = workerProgressHook()](const WorkProgress &p) {
        // Runs before the report is queued, so a hook that blocks holds up the work itself.
        if (hook)
            hook(p);
        // The report is captured by value, as the worker has moved on by the time the GUI thread
        // handles it.
        QMetaObject::invokeMethod(
            this, [this, p] { showProgress(p); }, Qt::QueuedConnection);
    };
    // The job's result goes straight into m_result without a lock; the wait() in workDone() orders
    // this write before the read.
    m_thread.reset(
        QThread::create([this, job = std::move(job), progress] { m_result = job(progress, m_cancel); }));
    // Queued to the same receiver as the reports, so it arrives after those already posted.
    connect(m_thread.get(), &QThread::finished, this, &TfrmDictionaries::workDone, Qt::QueuedConnection);
    m_thread->start();
}

void TfrmDictionaries::showProgress(const WorkProgress &progress) {
    // Drops a report that arrives when no work is running, so it cannot overwrite the final
    // status.
    if (!busy())
        return;
    if (progress.percent < 0) {
        pbProgress->setRange(0, 0); // a stream of unknown size: busy, no percentage
    } else {
        // An earlier report without a percentage may have set the range to 0..0, so it is set
        // again each time.
        pbProgress->setRange(0, 100);
        pbProgress->setValue(progress.percent);
    }
    // Without a percentage only the row count is shown; otherwise the format receives the count
    // and then the percentage.
    lblStatus->setText(progress.percent < 0
                           ? QLocale().toString(progress.rows)
                           : m_progressFormat.arg(QLocale().toString(progress.rows)).arg(progress.percent));
    emit workProgressed(progress.rows, progress.percent);
}

// Collects the finished thread, returns the dialog to idle and shows the outcome. Without a thread
// there is nothing to collect.
void TfrmDictionaries::workDone() {
    if (!m_thread)
        return;
    // finished() is emitted shortly before the thread really ends, and a QThread must not be
    // destroyed while it still runs.
    m_thread->wait();
    m_thread.reset();
    setBusy(false);
    // A local copy, because the code below calls storeChanged and may run a message box; a new
    // start() during either would reset m_result.
    const WorkResult result = m_result;
    // Leaves the busy display that a work of unknown size may have set, so that the values below
    // show.
    pbProgress->setRange(0, 100);
    switch (result.outcome) {
    case WorkResult::Outcome::Done:
        pbProgress->setValue(100);
        if (m_work == Work::Import) {
            lblStatus->setText(
                m_importDoneFormat.arg(QLocale().toString(result.added), QLocale().toString(result.rows)));
            // Reads the new contents before storeChanged is told, so the dialog is up to date by
            // then.
            refresh();
            // The dictionary changed (a store file was replaced): whoever holds it open still sees the old
            // one.
            if (m_storeChanged)
                m_storeChanged();
        } else {
            lblStatus->setText(m_exportDoneFormat.arg(QLocale().toString(result.rows), m_workFile));
        }
        break;
    case WorkResult::Outcome::Cancelled:
        pbProgress->setValue(0);
        lblStatus->setText(m_cancelledText);
        break;
    case WorkResult::Outcome::Failed:
        pbProgress->setValue(0);
        lblStatus->setText(m_work == Work::Import ? m_importFailedText : m_exportFailedText);
        // Blocks until the user dismisses the box; the status line keeps the short text
        // afterwards.
        messages::showError((m_work == Work::Import ? m_importFailedText : m_exportFailedText) +
                                QStringLiteral("\n\n") + result.error,
                            this);
        break;
    }
    // Comes last, so a receiver finds the labels updated and an error box already closed.
    emit workFinished(result.outcome);
}

// Only asks for the stop. The dialog stays busy until the worker has seen the flag and workDone()
// has run; a work that ends before looking at it again still counts as done.
void TfrmDictionaries::cancelWork() {
    if (busy())
        m_cancel = true;
}

void TfrmDictionaries::setBusy(bool busy) {
    // The casts give the list a single element type, which a braced list in a range-for needs.
    for (QWidget *w : {static_cast<QWidget *>(cbDirection), static_cast<QWidget *>(gbImportMode),
                       static_cast<QWidget *>(btnImport), static_cast<QWidget *>(btnExport)})
        w->setEnabled(!busy);
    // Enabled before the focus moves to it, since a disabled widget cannot take the focus.
    btnCancel->setEnabled(busy);
    if (busy)
        btnCancel->setFocus(Qt::OtherFocusReason);
    else if (btnCancel->hasFocus())
        btnImport->setFocus(Qt::OtherFocusReason);
}

// Escape ends up here. During a work it cancels that work and leaves the dialog open; a second
// Escape after the end closes it.
void TfrmDictionaries::reject() {
    if (busy()) {
        cancelWork();
        return;
    }
    QDialog::reject();
}

// Covers the title bar and the Close button, which calls close(). Ignoring the event keeps the
// dialog open until the worker has stopped, and the user then has to close it again.
void TfrmDictionaries::closeEvent(QCloseEvent *event) {
    if (busy()) {
        cancelWork();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
