#pragma once
// The report (unit 47, "TERLOMA.out") and the console, written record by record.

#include <sys/types.h>

#include <string>

#include "atomic_file.hpp"
#include "free_format_reader.hpp"

// The report file. It is opened (created when missing) and locked at the start of the run, so
// that a second run in the same folder waits for this one. The new report is written to a
// temporary file in the folder from its first record on and renamed over the old one at the
// end, also when the run stops after its first record: a run refused before that leaves an
// old report as it was, and a report once begun keeps the records written whole before a
// failure. In a folder where no new file may be made but the report may be written, it is
// written in place instead.
struct ReportUnit {
    int lock = -1;      // TERLOMA.out as opened at the start, locked for the run
    int out = -1;       // where the records go: the temporary file, or the report in place
    AtomicFile fresh;   // the new report until it is renamed
    bool started = false;
    bool in_place = false;
    off_t complete = 0;  // bytes of the records written whole
};

// Opens unit 47 and waits, with a note on standard error, while another run holds it. Out:
// report. Stops with an input/output error when the file can be neither opened nor created
// for writing.
void open_report_unit(ReportUnit& report);

// Writes one record and its line end to the report. Stops with an input/output error naming
// unit 47 when the write fails.
void write_report_record(ReportUnit& report, const std::string& record);

// Writes one record and its line end to standard output.
void write_console_record(const std::string& record);

// Writes "terlfile: warning: " + warning and a line end to standard error.
void write_warning(const std::string& warning);

// Writes "terlfile: " + message and a line end to standard error, after flushing everything
// written so far to the console: the last words of a failed run.
void write_error(const std::string& message);

// End of a run: the new report replaces the old one once all of it is on the disk, and
// standard output is flushed; stops with an input/output error if anything written was lost
// (the old report then stays as it was).
void finish_output(ReportUnit& report);

// Closes the files of a run that are still open when the run's scope ends, also when an error
// stop unwinds it: a report already begun then replaces the old one with the records written
// whole so far. (In the program this happens just before the process ends; the fuzz target
// runs many inputs in one process.)
class UnitsClosedAtEnd {
public:
    UnitsClosedAtEnd(terl::classic::InputUnit& deck, terl::classic::InputUnit& gauss, ReportUnit& report)
        : deck_(deck), gauss_(gauss), report_(report) {}
    ~UnitsClosedAtEnd();
    UnitsClosedAtEnd(const UnitsClosedAtEnd&) = delete;
    UnitsClosedAtEnd& operator=(const UnitsClosedAtEnd&) = delete;

private:
    terl::classic::InputUnit& deck_;
    terl::classic::InputUnit& gauss_;
    ReportUnit& report_;
};
