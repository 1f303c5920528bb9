// A user's first store in a per-user installation: made from the installed sample sources by the same
// builder as `sorbek-tool build`, with a fresh key file, before the start-up sequence connects to it. The
// builder writes under a temporary name and renames when complete, so a failed or interrupted attempt leaves
// no store (and the next start tries again).
#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppSettings;
class QWidget;

namespace userstore {

struct Plan {
    QString tajikRussianSource; // the samples: tj-ru.tsv and ru-tj.tsv
    QString russianTajikSource;
    QString storeDirectory; // the user's DBase/
    QString keyFile;
    int lang = 1; // the interface language saved with the store (Russian, as the program starts)
};

// The store to make before start-up goes on: nothing when the installation is portable, the user named the
// store's place, or the store is there already.
std::optional<Plan> planFor(const AppSettings &settings);

// Makes the store. `progress` hears the share done (0..100) from the thread this runs on. An empty text
// when it was made, else why not (naming the file at fault); nothing of the attempt is left behind then.
QString make(const Plan &plan, const std::function<void(int percent)> &progress = {});

// make() off the user-interface thread, with a progress dialog (no Cancel: the program cannot start without
// the store) once it has taken `showAfterMs`. The window stays painted meanwhile.
QString makeWithProgress(const Plan &plan, QWidget *parent = nullptr, int showAfterMs = 400);

// The message that tells a user the store could not be made.
QString failureMessage(const Plan &plan, const QString &reason);

} // namespace userstore
