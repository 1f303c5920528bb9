/*
 * Puts translated texts into a live object tree: it builds a key for each text an object can take,
 * looks it up in the table and writes the result. The entry points for windows and data modules
 * take the root key from the class info and end in applyTranslation, which runs one TableApplier.
 * That pass lists the named components first, then visits the root and each component, and from
 * each goes on into the unnamed objects it holds. Class data sits in an unlocked static cache, so
 * passes belong on the GUI thread.
 */
#include "lang/translationapplier.h"

#include "lang/textbindings.h"
#include "lang/translationtable.h"
#include "lang/widgetfont.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QSequentialIterable>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// Decides both the key and the writer: a List adds ".Text" to its key and is split into entries, a
// Font is read as a font description.
enum class SlotKind { Text, List, Font };

// One text of one object: the name it has in the keys and how it is read and written.
struct TextSlot {
    QString name;
    SlotKind kind = SlotKind::Text;
    // Points into the list textBindings() returns and is kept in the class cache, so that list
    // must stay in place and unchanged while the program runs.
    const TextBinding *binding = nullptr; // the declared mapping, or
    // The readers and writers test binding first, then property.isValid(), and fall back to
    // dynamicName, so a slot fills just one of the three.
    QMetaProperty property;               // an own Q_PROPERTY, or
    QByteArray dynamicName;               // an own dynamic property
};

SlotKind kindOf(TextTarget target) {
    switch (target) {
    case TextTarget::ComboItems:
        return SlotKind::List;
    case TextTarget::WidgetFont:
    case TextTarget::FontProperty:
        return SlotKind::Font;
    case TextTarget::Property:
    case TextTarget::DynamicProperty:
    case TextTarget::ComboText:
        break;
    }
    return SlotKind::Text;
}

// Qt's own properties start with a lower-case letter ("windowTitle") and so drop out here; an
// empty name fails the first test.
bool isFileName(const char *name) {
    return name[0] >= 'A' && name[0] <= 'Z' && qstrcmp(name, "Name") != 0;
}

// The index covers inherited properties too, and is -1 when the class has none of that name.
bool hasWritableProperty(const QMetaObject *meta, const char *name) {
    const int index = meta->indexOfProperty(name);
    return index >= 0 && meta->property(index).isWritable();
}

bool isWindowWidget(const QObject *object) {
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow();
}

bool isObjectPointer(QMetaType type) {
    return type.flags().testFlag(QMetaType::PointerToQObject);
}

// The element type is judged by the spelling of the type name: "QList<QObject*>" ends in "*>" and
// passes. String and variant lists can be iterated as well, so they are ruled out first.
bool isObjectPointerList(QMetaType type) {
    if (!QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>()))
        return false;
    return type != QMetaType::fromType<QStringList>() && type != QMetaType::fromType<QVariantList>() &&
           type.name() && QByteArray(type.name()).endsWith("*>");
}

// Entries of a list value: one per line; a final line break adds no empty entry.
QStringList listEntries(const QString &text) {
    // "One<BR>Two<BR>" arrives with CR LF for each "<BR>" and splits into "One", "Two" and an
    // empty string, which is dropped. The size test keeps a single entry even if it is empty.
    QStringList entries = text.split(QStringLiteral("\r\n"));
    if (entries.size() > 1 && entries.last().isEmpty())
        entries.removeLast();
    return entries;
}

// With five items and three entries, items 4 and 3 go and 0 to 2 are renamed; with two items and
// three entries, the third is added and carries no user data.
void replaceComboItems(QComboBox *combo, const QStringList &entries) {
    const QSignalBlocker blocker(combo);
    // Taken before the list changes, because removing or adding items can move the current index.
    const int selected = combo->currentIndex();
    const int count = static_cast<int>(entries.size());
    // Existing entries are renamed rather than rebuilt, so the data the program keeps on them survives.
    while (combo->count() > count)
        combo->removeItem(combo->count() - 1);
    for (int i = 0; i < count; ++i) {
        if (i < combo->count())
            combo->setItemText(i, entries[i]);
        else
            combo->addItem(entries[i]);
    }
    // Position 2 survives a new list of three, position 3 becomes -1. A combo without a selection
    // has -1, which passes the test and stays, even if adding the first item selected it.
    combo->setCurrentIndex(selected < count ? selected : -1);
}

// Serves a single pass. It keeps a reference to the table and a plain pointer to the root, so both
// must outlive run().
class TableApplier {
public:
    TableApplier(const TranslationTable &table, QObject *root, const QString &rootKey)
        : m_table(table), m_root(root), m_rootKey(rootKey) {}

    void run() {
        // Writing a text can run code of the program that deletes objects; a QPointer then turns
        // null and the loop below passes over it.
        QList<QPointer<QObject>> components;
        // The list is complete before the first write, so objects created by a write are not
        // components of this pass.
        collectComponents(m_root, components);

        QSet<QObject *> held;
        visit(m_root, m_rootKey, fontBaseOf(m_root), held);
        for (const QPointer<QObject> &component : components) {
            if (!component)
                continue;
            // Cleared for each component, so an object held by two of them is looked up under the
            // keys of both, and the later text found stays.
            held.clear();
            visit(component, m_rootKey + u'.' + component->objectName(), fontBaseOf(component), held);
        }
    }

private:
    static void collectComponents(QObject *parent, QList<QPointer<QObject>> &out) {
        for (QObject *child : parent->children()) {
            const QString name = child->objectName();
            if (name == QLatin1String("LStorage"))
                continue;
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                out.append(child);
            // Also reached for children that were not listed: a named label inside an unnamed
            // container or inside "qt_scrollarea_viewport" is still found.
            collectComponents(child, out);
        }
    }

    // The widget whose font a non-window font of this object starts from (nullptr: the application font).
    const QWidget *fontBaseOf(QObject *object) const {
        // A window or a parentless widget is its own base, another widget takes its parent.
        // Objects that are not widgets, such as actions, start from the root, which gives nullptr
        // when the root is a data module.
        if (auto *widget = qobject_cast<QWidget *>(object))
            return widget->isWindow() || !widget->parentWidget() ? widget : widget->parentWidget();
        return qobject_cast<QWidget *>(m_root);
    }

    // What a class offers, the same for each of its objects: the texts of its declared mappings and own
    // properties, and the properties through which it holds unnamed objects. A pass visits every object of
    // every window, and the program runs several passes at start-up, so each class is looked at once.
    struct ClassTexts {
        QList<TextSlot> textSlots;
        QList<QMetaProperty> holders; // QObject * or a list of them
    };

    // The window flag is part of the cache key because bindings marked windowsOnly make the result
    // differ between objects of one class. The reference points into the hash, where a later
    // insertion can move the entry, so callers copy the list they need before they visit anything
    // else.
    static const ClassTexts &classTexts(const QMetaObject *meta, bool isWindow) {
        static QHash<std::pair<const QMetaObject *, bool>, ClassTexts> known;
        const std::pair<const QMetaObject *, bool> key(meta, isWindow);
        if (const auto found = known.constFind(key); found != known.cend())
            return *found;

        ClassTexts result;
        QList<TextSlot> &textSlots = result.textSlots;
        QSet<QString> ownNames;
        QList<TextSlot> own;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!isFileName(property.name()))
                continue;
            // Tested before writability: a read-only pointer property is enough, since the held
            // object is changed and not the pointer.
            if (property.isReadable() &&
                (isObjectPointer(property.metaType()) || isObjectPointerList(property.metaType())))
                result.holders.append(property);
            if (!property.isWritable())
                continue;
            TextSlot slot;
            slot.property = property;
            const QMetaType type = property.metaType();
            if (type == QMetaType::fromType<QString>()) {
                slot.name = QString::fromLatin1(property.name());
            } else if (type == QMetaType::fromType<QStringList>()) {
                slot.kind = SlotKind::List;
                slot.name = QString::fromLatin1(property.name());
            } else if (type == QMetaType::fromType<QFont>()) {
                slot.kind = SlotKind::Font;
                // A QFont property "Font" is filed as "!Font" and therefore also displaces a
                // declared "!Font" binding through ownNames.
                slot.name = u'!' + QString::fromLatin1(property.name());
            } else {
                continue;
            }
            ownNames.insert(slot.name);
            own.append(slot);
        }

        for (const TextBinding &binding : textBindings()) {
            const QString name = QString::fromLatin1(binding.fileName);
            if (ownNames.contains(name) || !meta->inherits(binding.type) ||
                (binding.windowsOnly && !isWindow))
                continue;
            // These two targets need an existing property to write to. A dynamic property is
            // created on writing, and the combo and widget targets use setters instead.
            if ((binding.target == TextTarget::Property || binding.target == TextTarget::FontProperty) &&
                !hasWritableProperty(meta, binding.property))
                continue;
            const auto same = std::find_if(textSlots.begin(), textSlots.end(),
                                           [&](const TextSlot &s) { return s.name == name; });
            if (same != textSlots.end()) {
                // Both types are bases of this class, or the class itself, so one inherits the
                // other. If a name were listed for QWidget and for QComboBox, a combo box would
                // get the second whichever came first. The kind must change along with the
                // binding, or the wrong writer would run.
                if (binding.type->inherits(same->binding->type)) {
                    same->binding = &binding;
                    same->kind = kindOf(binding.target);
                }
                continue;
            }
            TextSlot slot;
            slot.name = name;
            slot.kind = kindOf(binding.target);
            slot.binding = &binding;
            textSlots.append(slot);
        }
        // Own properties come last, so they are written after the mapped ones; names cannot clash
        // because ownNames kept such bindings out.
        textSlots.append(own);
        return *known.insert(key, std::move(result));
    }

    // Dynamic properties differ between objects of one class, so they are added here to a copy and
    // stay out of the cache.
    QList<TextSlot> slotsOf(QObject *object) const {
        QList<TextSlot> textSlots = classTexts(object->metaObject(), isWindowWidget(object)).textSlots;

        for (const QByteArray &dynamicName : object->dynamicPropertyNames()) {
            if (!isFileName(dynamicName.constData()))
                continue;
            const QString name = QString::fromLatin1(dynamicName);
            // A name the class already offers wins; otherwise a dynamic property written through a
            // binding would be handled a second time.
            if (std::any_of(textSlots.begin(), textSlots.end(),
                            [&](const TextSlot &s) { return s.name == name; }))
                continue;
            // The type of the value held now decides the kind; values other than a string or a
            // string list are passed over.
            const QMetaType type = object->property(dynamicName.constData()).metaType();
            TextSlot slot;
            slot.name = name;
            slot.dynamicName = dynamicName;
            if (type == QMetaType::fromType<QString>())
                slot.kind = SlotKind::Text;
            else if (type == QMetaType::fromType<QStringList>())
                slot.kind = SlotKind::List;
            else
                continue;
            textSlots.append(slot);
        }
        return textSlots;
    }

    // Used to compare captions and hints with those of an action; a binding to a combo box text
    // yields an empty string.
    static QString readText(QObject *object, const TextSlot &slot) {
        if (slot.binding) {
            if (slot.binding->target == TextTarget::Property ||
                slot.binding->target == TextTarget::DynamicProperty)
                return object->property(slot.binding->property).toString();
            return {};
        }
        if (slot.property.isValid())
            return slot.property.read(object).toString();
        return object->property(slot.dynamicName.constData()).toString();
    }

    // A component that shows its action's caption or hint leaves that text to the action's own key.
    bool showsActionText(QObject *object, const TextSlot &slot) const {
        if (slot.kind != SlotKind::Text ||
            (slot.name != QLatin1String("Caption") && slot.name != QLatin1String("Hint")))
            return false;
        // Null when the dynamic property is absent, in which case the component uses its own key.
        QObject *action = object->property(kBoundActionProperty).value<QObject *>();
        if (!action || action == object)
            return false;
        const QList<TextSlot> actionSlots = slotsOf(action);
        const auto same = std::find_if(actionSlots.begin(), actionSlots.end(),
                                       [&](const TextSlot &s) { return s.name == slot.name; });
        // Compares what both show at this moment: "Open" on the button and on the action skips the
        // button's key, "Open file" on the button has it looked up. An action without such a slot
        // never holds the text back.
        return same != actionSlots.end() && readText(action, *same) == readText(object, slot);
    }

    void writeText(QObject *object, const TextSlot &slot, const QString &text) {
        if (!slot.binding) {
            if (slot.property.isValid())
                slot.property.write(object, text);
            else
                object->setProperty(slot.dynamicName.constData(), text);
            return;
        }
        if (slot.binding->target == TextTarget::ComboText) {
            // The cast is used unchecked, so ComboText and ComboItems may be declared only for
            // QComboBox and classes derived from it.
            auto *combo = qobject_cast<QComboBox *>(object);
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setPlaceholderText(text);
            return;
        }
        object->setProperty(slot.binding->property, text);
    }

    void writeList(QObject *object, const TextSlot &slot, const QStringList &entries) {
        // The target needs no test, as ComboItems is the one target that kindOf turns into a List.
        if (slot.binding)
            replaceComboItems(qobject_cast<QComboBox *>(object), entries);
        else if (slot.property.isValid())
            slot.property.write(object, entries);
        else
            object->setProperty(slot.dynamicName.constData(), entries);
    }

    void writeFont(QObject *object, const TextSlot &slot, const QString &description,
                   const QWidget *fontBase) {
        if (slot.binding && slot.binding->target == TextTarget::WidgetFont) {
            auto *widget = qobject_cast<QWidget *>(object);
            // The root counts as its own base even when it is embedded in another widget, so its
            // font does not depend on where it sits.
            const bool ownBase = widget == m_root || widget->isWindow() || !widget->parentWidget();
            if (!ownBase && !widget->testAttribute(Qt::WA_SetFont))
                return; // follows its parent's font
            // Starting from the parent keeps a repeated pass from building on the result of the
            // last one. Named parents are visited before their children, so the parent's font is
            // already translated here.
            FontSpec font = widgetFontSpec(ownBase ? widget : widget->parentWidget());
            applyFontDescription(font, description);
            applyWidgetFontSpec(widget, font);
            return;
        }

        // The index is valid for a binding, because classTexts kept only font bindings whose
        // property exists and is writable.
        const QMetaProperty property =
            slot.property.isValid() ? slot.property
                                    : object->metaObject()->property(
                                          object->metaObject()->indexOfProperty(slot.binding->property));
        FontSpec font;
        if (object == m_root || isWindowWidget(object))
            font = FontSpec::fromQFont(property.read(object).value<QFont>());
        else if (fontBase)
            font = widgetFontSpec(fontBase);
        else
            font = FontSpec::fromQFont(QGuiApplication::font());
        applyFontDescription(font, description);
        property.write(object, font.toQFont());
    }

    void visit(QObject *object, const QString &path, const QWidget *fontBase, QSet<QObject *> &held) {
        for (const TextSlot &slot : slotsOf(object)) {
            QString key = path + u'.' + slot.name;
            if (slot.kind == SlotKind::List)
                key += QLatin1String(".Text");
            // Looked up before the action test, so the slots of the action are gathered only for
            // keys the table holds.
            const std::optional<QString> text = m_table.lookup(key);
            if (!text || showsActionText(object, slot))
                continue;
            switch (slot.kind) {
            case SlotKind::Text:
                writeText(object, slot, *text);
                break;
            case SlotKind::List:
                writeList(object, slot, listEntries(*text));
                break;
            case SlotKind::Font:
                writeFont(object, slot, *text, fontBase);
                break;
            }
        }
        // Comes after the object's own texts, so held objects are read as they stand once those
        // writes are done.
        visitHeld(object, path, fontBase, held);
    }

    void visitHeld(QObject *object, const QString &path, const QWidget *fontBase, QSet<QObject *> &held) {
        const QList<QMetaProperty> holders = classTexts(object->metaObject(), isWindowWidget(object)).holders;
        for (const QMetaProperty &property : holders) {
            const QMetaType type = property.metaType();
            // For the path "Tfrmmain.TntDBGrid1" and the property "Columns" this gives
            // "Tfrmmain.TntDBGrid1.Columns", and the first item adds ".Item0".
            const QString holder = path + u'.' + QString::fromLatin1(property.name());
            if (isObjectPointer(type)) {
                visitHeldObject(property.read(object).value<QObject *>(), holder, fontBase, held);
            } else if (isObjectPointerList(type)) {
                // The iterable points into the value, which must outlive it.
                const QVariant value = property.read(object);
                const QSequentialIterable items = value.value<QSequentialIterable>();
                // Counts every item, including null and named ones that are then skipped, so the
                // numbers match positions in the list: an unnamed item after a named one is still
                // "Item1".
                int index = 0;
                for (const QVariant &item : items)
                    visitHeldObject(item.value<QObject *>(),
                                    holder + QLatin1String(".Item") + QString::number(index++), fontBase,
                                    held);
            }
        }
    }

    void visitHeldObject(QObject *object, const QString &path, const QWidget *fontBase,
                         QSet<QObject *> &held) {
        // The root is tested by address because it may have no name and would otherwise be visited
        // again under a longer key.
        if (!object || object == m_root || !object->objectName().isEmpty() || held.contains(object))
            return;
        // Entered before the visit, so two objects that hold each other do not recurse without
        // end. An object reached by two paths keeps the first.
        held.insert(object);
        visit(object, path, fontBase, held);
    }

    const TranslationTable &m_table;
    QObject *m_root;
    QString m_rootKey;
};

} // namespace

// Qt searches the class info from the object's own class up through its bases, so the nearest
// declaration is found.
QString declaredLanguageKey(const QObject *object) {
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfClassInfo(kLanguageKeyInfo);
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}

namespace {
// A key declared as an empty string is refused like a missing one.
std::optional<QString> requireKey(const QObject *root) {
    const QString key = declaredLanguageKey(root);
    if (!key.isEmpty())
        return key;
    qWarning("language files: class %s declares no %s, so its texts are not translated",
             root->metaObject()->className(), kLanguageKeyInfo);
    return std::nullopt;
}
} // namespace

void applyTranslation(const TranslationTable &table, QObject *root, const QString &rootKey) {
    TableApplier(table, root, rootKey).run();
}

bool applyTranslationToWindow(const TranslationTable &table, QWidget *window) {
    const std::optional<QString> key = requireKey(window);
    if (!key)
        return false;
    applyTranslation(table, window, *key);
    return true;
}

bool applyTranslationToDataModule(const TranslationTable &table, QObject *module) {
    const std::optional<QString> key = requireKey(module);
    if (!key)
        return false;
    // The module needs its objectName before this call: class key "Tdm" and name "dm1" give the
    // root key "Tdm.dm1", under which its components are looked up.
    applyTranslation(table, module, *key + u'.' + module->objectName());
    return true;
}
