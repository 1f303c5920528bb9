/*
 * Supplies the fixed table that links a text name, such as "Caption" or "Hint", to the place in a
 * Qt class where that text is stored. Rows are keyed by meta-object, so the same name can lead to
 * different properties: "Caption" is windowTitle for QWidget but text for QLabel.
 */
#include "lang/textbindings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

const QList<TextBinding> &textBindings() {
    // Built on the first call and shared afterwards. The QComboBox rows for "Items" and "Text"
    // have a null property name, so the target kind must be checked before that name is used.
    // QComboBox has no caption property of its own, hence the dynamic one.
    static const QList<TextBinding> bindings = {
        {&QWidget::staticMetaObject, "Caption", TextTarget::Property, "windowTitle", true},
        {&QWidget::staticMetaObject, "Hint", TextTarget::Property, "toolTip"},
        {&QWidget::staticMetaObject, "AccessibleName", TextTarget::Property, "accessibleName"},
        {&QWidget::staticMetaObject, "AccessibleDescription", TextTarget::Property, "accessibleDescription"},
        {&QWidget::staticMetaObject, "!Font", TextTarget::WidgetFont, "font"},

        {&QAction::staticMetaObject, "Caption", TextTarget::Property, "text"},
        {&QAction::staticMetaObject, "Hint", TextTarget::Property, "toolTip"},
        {&QAction::staticMetaObject, "!Font", TextTarget::FontProperty, "font"},

        {&QMenu::staticMetaObject, "Caption", TextTarget::Property, "title"},
        {&QToolBar::staticMetaObject, "Caption", TextTarget::Property, "windowTitle"},
        {&QDockWidget::staticMetaObject, "Caption", TextTarget::Property, "windowTitle"},
        {&QGroupBox::staticMetaObject, "Caption", TextTarget::Property, "title"},
        {&QLabel::staticMetaObject, "Caption", TextTarget::Property, "text"},
        {&QAbstractButton::staticMetaObject, "Caption", TextTarget::Property, "text"},
        {&QLineEdit::staticMetaObject, "Text", TextTarget::Property, "text"},

        {&QComboBox::staticMetaObject, "Items", TextTarget::ComboItems, nullptr},
        {&QComboBox::staticMetaObject, "Text", TextTarget::ComboText, nullptr},
        {&QComboBox::staticMetaObject, "Caption", TextTarget::DynamicProperty, "Caption"},
    };
    return bindings;
}
