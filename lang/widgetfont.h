#pragma once
// Fonts of widgets as the language files see them: a QFont plus the text colour (the widget's palette)
// and the character set (a dynamic property, since Qt fonts have none).

#include "lang/fontdescription.h"

class QWidget;

// Dynamic property that carries a widget's character set; widgets without it take their parent's.
inline constexpr char kFontCharsetProperty[] = "sorbekFontCharset";

// The widget's own character set, else the nearest ancestor's within its window, else kDefaultCharset.
int widgetFontCharset(const QWidget *widget);

// Font, foreground colour (as RGB) and character set of a widget.
FontSpec widgetFontSpec(const QWidget *widget);

// Gives the widget the whole font: its QFont (every attribute set, so it no longer follows its parent),
// its character set, and its text colour when that differs from the current one.
void applyWidgetFontSpec(QWidget *widget, const FontSpec &font);

// Language default font on a window: only face, size and character set change; the widgets that follow
// the window's font follow it, the ones with a font of their own keep theirs.
void applyWindowDefaultFont(QWidget *window, const FontSpec &defaultFont);
