#pragma once

#include <QString>

// Where the process's log lines go. By default Qt writes every line to standard error. Once
// routed, every line (with its time, level and category) goes to the file, and only warnings and
// worse also reach standard error, so a console stays readable while the detailed request and
// answer lines are kept. The file is created readable by its owner only and appended to.
// Returns false, leaving the default in place, when the file cannot be opened.
//
// Lines are gathered and written together: when the event loop next turns, when 64 KiB have
// gathered, at once for a warning or worse, and when the application ends. A request's four
// lines then cost one write instead of four. Lines logged as UTF-8 (kit::logLine) are written as
// they are.
bool routeLogToFile(const QString& path);

// Gives the lines back to the default (standard error), once the gathered ones are written.
void stopRoutingLog();

// Writes the gathered lines now (for a reader of the file in this process).
void flushRoutedLog();
