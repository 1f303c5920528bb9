/*
 * Reads a widget's font, text colour and character set as one FontSpec and writes such a spec
 * back. The character set travels in a dynamic property and is searched for up the parent chain,
 * while the colour goes through the palette. Setting a window's default font leaves its palette
 * alone.
 */
#include "lang/widgetfont.h"

#include <QApplication>
#include <QWidget>

#include <array>

int widgetFontCharset(const QWidget *widget) {
    // The search ends at the window, so a dialog takes nothing from the window that owns it.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant charset = w->property(kFontCharsetProperty);
        if (charset.isValid())
            return charset.toInt();
    }
    return kDefaultCharset;
}

FontSpec widgetFontSpec(const QWidget *widget) {
    const QColor colour = widget->palette().color(widget->foregroundRole());
    return FontSpec::fromQFont(widget->font(), FontColour::fromRgb(colour.rgb()), widgetFontCharset(widget));
}

void applyWidgetFontSpec(QWidget *widget, const FontSpec &font) {
    widget->setFont(font.toQFont());
    widget->setProperty(kFontCharsetProperty, font.charset);

    // Setting a palette detaches the widget from palette changes of its parent, so only when needed.
    const QColor colour = font.colour.resolve(QApplication::palette(widget));
    static constexpr std::array<QPalette::ColorRole, 3> kTextRoles = {QPalette::WindowText, QPalette::Text,
                                                                      QPalette::ButtonText};
    QPalette palette = widget->palette();
    bool changed = false;
    // The Disabled group is left out, so disabled widgets keep their own text colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : kTextRoles) {
            if (palette.color(group, role) != colour) {
                palette.setColor(group, role, colour);
                changed = true;
            }
        }
    }
    if (changed)
        widget->setPalette(palette);
}

void applyWindowDefaultFont(QWidget *window, const FontSpec &defaultFont) {
    QFont font = window->font();
    // An empty face keeps the window's current family.
    if (!defaultFont.face.isEmpty())
        font.setFamily(defaultFont.face);
    // Qt accepts only sizes above zero here.
    font.setPointSize(defaultFont.pointSize);
    window->setFont(font);
    window->setProperty(kFontCharsetProperty, defaultFont.charset);
}
