#include "ui/layout_font.h"

#include <QFontDatabase>

bool UseLayoutFontSubstitute(const QStringList& installedFamilies) {
    const QString substitute = QString::fromLatin1(kLayoutFontSubstitute);
    if (!installedFamilies.contains(substitute))
        return false;
    const QString family = QString::fromLatin1(kLayoutFontFamily);
    // Ahead of any substitute the platform knows; the original itself, when installed, still wins.
    QStringList substitutes = QFont::substitutes(family);
    substitutes.removeAll(substitute);
    substitutes.prepend(substitute);
    QFont::removeSubstitutions(family);
    QFont::insertSubstitutions(family, substitutes);
    return true;
}

bool UseLayoutFontSubstitute() { return UseLayoutFontSubstitute(QFontDatabase::families()); }

QFont LaidOutFont(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setFamily(QString::fromLatin1(kLayoutFontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
