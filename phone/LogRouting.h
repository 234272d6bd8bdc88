#pragma once

#include <QString>

// Where the process's log lines go. By default Qt writes every line to standard error. Once
// routed, every line (with its time, level and category) goes to the file, and only warnings and
// worse also reach standard error, so a console stays readable while the detailed request and
// answer lines are kept. The file is created readable by its owner only and appended to.
// Returns false, leaving the default in place, when the file cannot be opened.
bool routeLogToFile(const QString& path);
