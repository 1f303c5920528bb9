#pragma once
// Puts the texts of a translation table into a window or a data module, addressed by class, component and
// property names. Texts whose key is absent (or empty) keep what they show; nothing is reported.
//
// Keys, for a root whose key is R (a window: the key its class declares; a data module: that key "."
// objectName):
//   R.Prop                         a text of the root itself          Tfrmmain.Caption
//   R.Component.Prop               a text of a named descendant       Tfrmmain.dxBarButton3.Hint
//   <holder>.Prop.SubProp          a text of a held object Tfrmmain.TntDBGrid1.Columns.Item0.Title.Caption
//   <holder>.List.Text             a whole string list, "<BR>"-joined Tfrmmain.dxNaprPerev.Items.Text
//   <holder>.!Font                 a font description                 Tfrmmain.TEdit.!Font
// Components are the descendants with a non-empty objectName, visited depth first in the order Qt keeps
// children (the order they were created or adopted), each once; they are keyed directly under the root
// whatever widget holds them. Objects named "LStorage" are skipped with everything below them; names
// starting with "qt_" (Qt's own internals) are not looked up.
//
// Which property a name reaches: the declared mapping of textbindings.h, and every Q_PROPERTY or dynamic
// property whose name starts with an upper-case letter, used under that exact name (this is how our own
// classes expose texts Qt has no property for). Such a Q_PROPERTY of type QString is a text, QStringList
// a list (".Text"), QFont a font ("!" + name), a QObject pointer a held object, and a QList of QObject
// pointers a collection whose items are keyed "Item0", "Item1" ... A held object or item is followed only
// when it has no objectName (named objects are components and are visited as such), once per component.
// Own Q_PROPERTYs win over the mapping for the same name. "Name" is never looked up.
//
// A "Caption" or "Hint" of a component that holds its QAction in the dynamic property "sorbekAction" is not
// looked up while it equals that action's own text. A widget's "!Font" key is ignored while the widget
// follows its parent's font (no Qt::WA_SetFont); otherwise the description applies on top of the parent's
// font, colour and character set (a window: on top of its own current font). Fonts held in QFont
// properties take the font only; a combo box's "Text" sets the edit text of an editable combo and the
// placeholder of a drop-down list, so the selection (and what it selects) never changes by translation.
// Replacing a combo box's entries keeps the selected position when the new list still has it and leaves
// nothing selected otherwise; the combo emits no signals while its entries are replaced.

#include <QString>

class QObject;
class QWidget;
class TranslationTable;

// Dynamic property of a component that shows an action's texts (a menu item, a tool button).
inline constexpr char kBoundActionProperty[] = "sorbekAction";

// The class-info entry through which a window or data module class declares the key its texts are filed
// under in the language files, independent of what the C++ class is called:
//     Q_CLASSINFO("LanguageKey", "Tfrmmain")
// A subclass inherits the key of its base unless it declares its own.
inline constexpr char kLanguageKeyInfo[] = "LanguageKey";

// The key an object's class declares (or inherits); empty when none is declared.
QString declaredLanguageKey(const QObject *object);

void applyTranslation(const TranslationTable &table, QObject *root, const QString &rootKey);
// Both refuse a root whose class declares no key: nothing is applied, a warning names the class, and the
// result is false. Guessing a key from the class name would leave the texts silently untranslated the day
// the class is renamed.
bool applyTranslationToWindow(const TranslationTable &table, QWidget *window);
bool applyTranslationToDataModule(const TranslationTable &table, QObject *module);
