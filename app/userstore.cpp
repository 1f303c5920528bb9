#include "app/userstore.h"

#include "store/engines/storefactory.h"

#include "settings/settings.h"
#include "store/building/storebuilder.h"
#include "store/core/tablenames.h"
#include "ui/common/apptitle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

namespace userstore {

namespace {

QString storeFile(const QString &directory) {
    return QDir(directory).filePath(QLatin1String(store::kStoreFileName));
}

// The share of the whole build: the two tables one after the other.
int percentOf(const store::ImportProgress &p) {
    const int table = p.table == store::DictTable::TajikRussian ? 0 : 1;
    return (table * 100 + std::max(0, store::tablePercent(p, false))) / 2;
}

} // namespace

std::optional<Plan> planFor(const AppSettings &settings) {
    // Only the store file is made here: a store another engine keeps is someone else's to fill.
    if (!settings.makesUserStore() || !store::isStoreFile(store::storeAddressOf(settings.installation())) ||
        QFileInfo::exists(storeFile(settings.dbfPath())))
        return std::nullopt;
    const QDir samples(settings.sampleSourcesDirectory());
    Plan plan;
    plan.tajikRussianSource = samples.filePath(QStringLiteral("tj-ru.tsv"));
    plan.russianTajikSource = samples.filePath(QStringLiteral("ru-tj.tsv"));
    plan.storeDirectory = settings.dbfPath();
    plan.keyFile = settings.keyFilePath();
    return plan;
}

QString make(const Plan &plan, const std::function<void(int percent)> &progress) {
    store::BuildOptions options;
    options.tajikRussianSource = plan.tajikRussianSource;
    options.russianTajikSource = plan.russianTajikSource;
    options.targetDirectory = plan.storeDirectory;
    options.keyFile = plan.keyFile;
    options.lang = plan.lang;
    if (progress)
        options.stages = [&progress](const store::ImportProgress &p) { progress(percentOf(p)); };
    try {
        store::buildStore(options);
    } catch (const std::exception &e) {
        // A second start of the program at the same moment waits for the first one's build and then finds
        // the store made: that is what was wanted.
        if (QFileInfo::exists(storeFile(plan.storeDirectory)))
            return QString();
        return QString::fromStdString(e.what());
    }
    if (progress)
        progress(100);
    return QString();
}

QString makeWithProgress(const Plan &plan, QWidget *parent, int showAfterMs) {
    std::atomic<int> percent{0};
    std::atomic<bool> finished{false};
    QString reason;
    // Only the atomics and `reason` (read after the join) cross between the threads.
    std::thread worker([&] {
        reason = make(plan, [&percent](int value) { percent = value; });
        finished = true;
    });

    const QString label = QStringLiteral("Создаётся словарь из образцов…");
    QProgressDialog dialog(label, QString(), 0, 100, parent);
    dialog.setWindowTitle(apptitle::title());
    dialog.setAccessibleName(label);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(INT_MAX); // shown below, by the clock alone
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    bool shown = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished) {
            loop.quit();
            return;
        }
        if (!shown && clock.elapsed() >= showAfterMs) {
            dialog.show();
            shown = true;
        }
        if (dialog.isVisible())
            dialog.setValue(percent);
    });
    tick.start();
    if (!finished)
        loop.exec();
    worker.join();
    return reason;
}

QString failureMessage(const Plan &plan, const QString &reason) {
    return QStringLiteral("Не удалось создать словарь в %1 из образцов %2.\n%3\n"
                          "Исправьте причину и запустите программу снова.")
        .arg(QDir::toNativeSeparators(plan.storeDirectory),
             QDir::toNativeSeparators(QFileInfo(plan.tajikRussianSource).path()), reason);
}

} // namespace userstore
