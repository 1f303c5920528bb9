#pragma once
// Which Qt property receives each text the language files name ("Caption", "Hint", "Items" ...), per class.
// New controls need no entry: a class that inherits a listed Qt class is covered, and a class of our own
// exposes further texts as Q_PROPERTYs spelled exactly as in the files (see translationapplier.h).

#include <QList>

struct QMetaObject;

enum class TextTarget {
    Property,        // a Qt property of the class, set to the text
    DynamicProperty, // a dynamic property of that name, created if absent
    ComboItems,      // the entries of a QComboBox, replaced as one list ("Items.Text")
    ComboText,       // the text a QComboBox shows
    WidgetFont,      // a widget's font ("!Font"), including colour and character set
    FontProperty,    // a QFont-typed Qt property ("!Font" of a QAction)
};

struct TextBinding {
    const QMetaObject *type; // applies to this class and every class that inherits it
    const char *fileName;    // the name in the key: "Caption", "Items", "!Font"
    TextTarget target;
    const char *property;     // the Qt or dynamic property written (Property, DynamicProperty, FontProperty)
    bool windowsOnly = false; // only for widgets that are windows
};

// The declared mapping, base classes before the classes that refine them. Where several entries match
// an object for the same file name, the one of the most derived class wins.
const QList<TextBinding> &textBindings();
