#pragma once
// Table1 as a screen reader sees it: a table of the six columns with their titles as column
// headers and one row for every record row under them (the titles alone make a table of no rows),
// the current row as the selected one. A cell is made when a reader asks for it and answers every
// question from the grid as it is now, so a list of millions of rows costs nothing until someone
// reads it. The table's children are the headers and the cells of the rows in view, as large
// views elsewhere expose them: a reader that dumps the tree gets a screenful, and the table
// interface still reaches any row.
//
// Readers cache what a cell said under its object, so once the rows show other records the cells
// made so far give way to new ones. The ones they replace live on until the next change: a reader
// still handling an event that named one of them (the bridge names the cell losing the focus) must
// find it there.

class QAccessibleInterface;
class QObject;
class QString;
class TGridView;

// The factory for TGridView; installed once, by the first grid made.
QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object);
void InstallGridAccessibility();

// The cell a reader stands on: the current row's first cell, or none while no record row is
// current (the titles alone).
QAccessibleInterface* GridAccessibleCurrentCell(TGridView* view);
