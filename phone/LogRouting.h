#pragma once

#include <QString>

#include <chrono>
#include <cstddef>

// Where the process's log lines go. By default Qt writes every line to standard error. Once
// routed, every line (with its time, level and category) goes to the file, and only warnings and
// worse also reach standard error, so a console stays readable while the detailed request and
// answer lines are kept. The file is created readable by its owner only and appended to.
// Returns false, leaving the default in place, when the file cannot be opened.
//
// Lines are gathered and written together: window after the first line of a batch (by a thread
// of the log's own, without waking the event loop), when kLogBatchLimit bytes have gathered
// (by that thread too), at once for a warning or worse, on flushRoutedLog and when the
// application or the process ends. Many requests' lines then cost one write, and even a log as
// busy as a benchmark's a few writes a second; a crash loses at most the last window's debug and
// info lines. Lines logged as UTF-8 (kit::logLine) are written as they are.
//
// Every line is written whole with its time, whenever it is logged, the process's end included:
// a static object's destructor may log. The log closes when the process's exit routines reach
// the one the first routing registered, after the destructors of the static objects made since;
// a line logged after that goes to standard error.
constexpr std::chrono::milliseconds kDefaultLogWindow{200};
constexpr size_t kLogBatchLimit = 1024 * 1024;
bool routeLogToFile(const QString& path, std::chrono::milliseconds window = kDefaultLogWindow);

// Gives the lines back to the default (standard error), once the gathered ones are written.
void stopRoutingLog();

// Writes the gathered lines now (for a reader of the file in this process).
void flushRoutedLog();
