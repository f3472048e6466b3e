#pragma once
// The report (unit 47, "TERLOMA.out") and the console, written record by record.

#include <cstdio>
#include <string>

#include "free_format_reader.hpp"

// The report file. It is opened (created when missing) at the start of the run but truncated
// only when its first record is written, so a run that stops before that leaves an old report
// as it was.
struct ReportUnit {
    std::FILE* file = nullptr;
    bool started = false;
};

// Opens unit 47. Out: report. Stops with an input/output error when the file can be neither
// opened nor created for writing.
void open_report_unit(ReportUnit& report);

// Writes one record and its line end to the report and flushes it. Stops with an input/output
// error naming unit 47 when the write fails.
void write_report_record(ReportUnit& report, const std::string& record);

// Writes one record and its line end to standard output.
void write_console_record(const std::string& record);

// Writes "terlfile: warning: " + warning and a line end to standard error.
void write_warning(const std::string& warning);

// Writes "terlfile: " + message and a line end to standard error, after flushing everything
// written so far to the report and the console: the last words of a failed run.
void write_error(const std::string& message);

// End of a run: flushes and closes the report and flushes standard output, stopping with an
// input/output error if anything written was lost.
void finish_output(ReportUnit& report);

// Closes the files of a run that are still open when the run's scope ends, also when an error
// stop unwinds it (in the program just before the process ends, which would close them
// anyway; the fuzz target runs many inputs in one process).
class UnitsClosedAtEnd {
public:
    UnitsClosedAtEnd(InputUnit& deck, InputUnit& gauss, ReportUnit& report)
        : deck_(deck), gauss_(gauss), report_(report) {}
    ~UnitsClosedAtEnd();
    UnitsClosedAtEnd(const UnitsClosedAtEnd&) = delete;
    UnitsClosedAtEnd& operator=(const UnitsClosedAtEnd&) = delete;

private:
    InputUnit& deck_;
    InputUnit& gauss_;
    ReportUnit& report_;
};
