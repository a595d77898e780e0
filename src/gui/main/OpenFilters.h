#pragma once

#include <QString>
#include <QStringList>

namespace varnel::gui {

// The Add files dialog's filter list as the program has always written it:
// "Description|patterns|Description|patterns|...".
extern const char* const kOpenDialogFilter;

// That list as Qt name filters, in order: each description followed by its
// patterns in parentheses ("*.mp3 *.wav"), which the dialog hides.
QStringList toNameFilters(const QString& filter);
QStringList openDialogFilters();

// Whether the Add files dialog offers the file by its name: a pattern of one
// of its filters other than "every file" matches, in any case.
bool offeredByOpenDialog(const QString& path);

}  // namespace varnel::gui
