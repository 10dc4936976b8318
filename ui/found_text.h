#pragma once
// What a screen reader is told a search found, as the grid's description: the number of records
// in words, its noun and verb agreeing with it ("Найдена 1 запись", "Найдено 6 183 записи",
// "Найдено 25 записей"), or the not-found message's own text when nothing matched.

class QString;

QString FoundRecordsText(int count);
