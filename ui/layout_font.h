#pragma once
// The windows are laid out for "MS Sans Serif" at 96 pixels per inch, their fonts given by
// character height in pixels. Where that font is not installed, the windows still ask for it by
// name and get the substitute below: of the fonts Debian packages, the one whose widths at those
// heights come closest to the original's while clipping nothing the original fits (measured with
// QFontMetrics against a metric copy of the original). Without the substitute the platform's
// choice stands, as it always has.

#include <QFont>
#include <QStringList>

inline constexpr const char* kLayoutFontFamily = "MS Sans Serif";
// From the Debian package fonts-dejavu-extra.
inline constexpr const char* kLayoutFontSubstitute = "DejaVu Sans Condensed";

// Registers the substitute for the layout's font when it is among the installed families; the
// entry calls it once, before any window exists. Returns whether it did.
bool UseLayoutFontSubstitute(const QStringList& installedFamilies);
bool UseLayoutFontSubstitute();

// The layout's font at a character height in pixels, based on a control's own font.
QFont LaidOutFont(const QFont& base, int pixels, bool bold = false);
