#include "ui/found_text.h"

#include <QLocale>
#include <QString>

QString FoundRecordsText(int count) {
    if (count <= 0)
        return QStringLiteral("Записей с такими данными не найдено");
    const QString number = QLocale(QLocale::Russian).toString(count);
    // The noun agrees with the last two digits: 11 to 14 take the plural of many.
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("Найдена %1 запись").arg(number);
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("Найдено %1 записи").arg(number);
    return QStringLiteral("Найдено %1 записей").arg(number);
}
