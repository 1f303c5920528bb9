/*
 * Keeps the chosen language apart from the loaded one, and runs a translation pass whenever the
 * choice changes. A switch reads a file only for a listed language that isn't loaded, then visits
 * windows, then data modules, and signals last. Windows and modules are held by QPointer, so their
 * owners may destroy them at any time.
 */
#include "lang/languagemanager.h"

#include "lang/translationapplier.h"
#include "lang/widgetfont.h"

#include <QApplication>
#include <QWidget>

#include <climits>
#include <cstdlib>

namespace {

bool isTranslatableWindow(const QWidget *widget) {
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// |index - 1| with the wrap-around of 32-bit arithmetic, so that no index is undefined behaviour.
int distanceFromOne(int index) {
    // INT_MIN wraps to INT_MAX here, while INT_MIN + 1 wraps to INT_MIN, which std::abs can't
    // negate and which is therefore returned unchanged.
    const int less = static_cast<int>(static_cast<unsigned>(index) - 1u);
    return less == INT_MIN ? less : std::abs(less);
}

} // namespace

const QList<LanguageEntry> &LanguageManager::languages() {
    static const QList<LanguageEntry> table = {
        {QStringLiteral("English (United States)"), 1033, QStringLiteral("ENU")},
        {QStringLiteral("Russian"), 1049, QStringLiteral("RUS")},
    };
    return table;
}

LanguageManager::LanguageManager(const QString &languageDirectory, QObject *parent)
    : QObject(parent), m_directory(languageDirectory) {}

QString LanguageManager::languageFilePath(int index) const {
    if (index < 0 || index >= languages().size())
        return {};
    return TranslationTable::languageFilePath(m_directory, languages().at(index).fileName);
}

void LanguageManager::setCurrentLanguageIndex(int index) {
    if (index == m_current)
        return;
    // Set before the pass, so code reached from it already sees the new index. An index such as 7
    // loads nothing and repeats the pass with the table in place.
    m_current = index;
    if (index >= 0 && index < languages().size() && index != m_loaded)
        readLanguage(index);

    // Guarded pointers, because translating one window may destroy another that is still waiting.
    QList<QPointer<QWidget>> windowsToPass;
    for (QWidget *window : windows())
        windowsToPass.append(window);
    for (const QPointer<QWidget> &window : windowsToPass)
        if (window)
            translateWindow(window);
    // Iterates over a copy, so a module added during the pass can't disturb the loop; it waits for
    // the next switch.
    const QList<QPointer<QObject>> modules = m_dataModules;
    for (const QPointer<QObject> &module : modules)
        if (module)
            applyTranslationToDataModule(m_table, module);

    emit languageSwitched(index);
}

// From 0 the path is 1, then 0; from -1 it is 2, then 1. Both steps run full passes and emit
// languageSwitched.
void LanguageManager::RefreshLanguage() {
    setCurrentLanguageIndex(distanceFromOne(CurrentLanguageIndex()));
    setCurrentLanguageIndex(distanceFromOne(CurrentLanguageIndex()));
}

void LanguageManager::readLanguage(int index) {
    m_loaded = index;
    if (!m_table.readFile(languageFilePath(index)))
        return;
    // Starting from the application font means that attributes the description omits follow the
    // system. A failed read returns earlier and keeps the previous default font.
    FontSpec font = FontSpec::fromQFont(QGuiApplication::font());
    if (const std::optional<QString> description = m_table.lookup(QStringLiteral("!TranslationDefaultFont")))
        applyFontDescription(font, *description);
    m_defaultFont = font;
    m_defaultFontSet = true;
}

void LanguageManager::translateWindow(QWidget *window) {
    // One repaint per window instead of one per changed text.
    const bool suspend = window->updatesEnabled();
    if (suspend)
        window->setUpdatesEnabled(false);
    if (m_defaultFontSet && m_loaded != kNoLanguage)
        applyWindowDefaultFont(window, m_defaultFont);
    applyTranslationToWindow(m_table, window);
    if (suspend) {
        window->setUpdatesEnabled(true);
        window->update();
    }
}

void LanguageManager::setWindowSource(WindowSource source) {
    m_windowSource = std::move(source);
}

QList<QWidget *> LanguageManager::windows() const {
    if (m_windowSource)
        return m_windowSource();

    const QWidgetList topLevel = QApplication::topLevelWidgets();
    m_knownWindows.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    for (QWidget *widget : topLevel) {
        if (isTranslatableWindow(widget) && !m_knownWindows.contains(widget))
            m_knownWindows.append(widget);
    }
    // Order comes from the remembered list, which keeps the place of a window that is currently
    // embedded in another.
    QList<QWidget *> result;
    for (const QPointer<QWidget> &window : m_knownWindows)
        if (window->isWindow() && isTranslatableWindow(window) && topLevel.contains(window))
            result.append(window);
    return result;
}

void LanguageManager::addDataModule(QObject *module) {
    if (module && !m_dataModules.contains(module))
        m_dataModules.append(module);
}
