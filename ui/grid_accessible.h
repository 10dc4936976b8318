#pragma once
// Table1 as a screen reader sees it: a table of the six columns with their titles as column
// headers, one row for every row under the titles (the titles themselves while they are an
// ordinary row), the current row as the selected one. A cell is made when a reader asks for it
// and kept only until the grid's shape changes, so a list of millions of rows costs nothing until
// someone reads it.

class QAccessibleInterface;
class QObject;
class QString;

// The factory for TGridView; installed once, by the first grid made.
QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object);
void InstallGridAccessibility();

// The accessible child index of a cell (rows of the table, from 0), as the grid's events name it:
// the six column headers come first, then the cells row by row.
int GridAccessibleCellIndex(int tableRow, int column);
