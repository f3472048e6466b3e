/*
 * Sends a run's records to the report file, standard output and standard error. The report is
 * first opened in append mode, and its first record reopens it truncated, so open_report_unit
 * comes before write_report_record and finish_output comes last. The started flag in ReportUnit
 * keeps later records from truncating it again.
 */
#include "output_units.hpp"

#include "driver_tables.hpp"
#include "error_stop.hpp"

namespace {

[[noreturn]] void report_write_stop() {
    io_error_stop("error while writing", kReportUnit, kReportFile);
}

}  // namespace

void open_report_unit(ReportUnit& report) {
    report.started = false;
    report.file = std::fopen(kReportFile, "a");  // creates it, keeps an old report for now
    if (report.file == nullptr) {
        io_error_stop("cannot open or create the file", kReportUnit, kReportFile);
    }
}

void write_report_record(ReportUnit& report, const std::string& record) {
    if (!report.started) {
        // freopen closes the append stream even when it fails, so the null stored then leaves
        // nothing for UnitsClosedAtEnd to close.
        report.file = std::freopen(kReportFile, "w", report.file);
        if (report.file == nullptr) {
            io_error_stop("cannot open the file for writing", kReportUnit, kReportFile);
        }
        report.started = true;
    }
    if (std::fputs(record.c_str(), report.file) == EOF || std::fputc('\n', report.file) == EOF ||
        std::fflush(report.file) != 0) {
        report_write_stop();
    }
}

void write_console_record(const std::string& record) {
    std::fputs(record.c_str(), stdout);
    std::fputc('\n', stdout);
}

void write_warning(const std::string& warning) {
    std::fprintf(stderr, "terlfile: warning: %s\n", warning.c_str());
}

void write_error(const std::string& message) {
    std::fflush(nullptr);  // keep every record written so far
    std::fprintf(stderr, "terlfile: %s\n", message.c_str());
    std::fflush(stderr);
}

void finish_output(ReportUnit& report) {
    if (std::fflush(report.file) != 0 || std::ferror(report.file) != 0) report_write_stop();
    if (std::fclose(report.file) != 0) report_write_stop();
    // Null tells UnitsClosedAtEnd that the report is already closed.
    report.file = nullptr;
    // write_console_record ignores its results, so a lost console record shows up only here: the
    // stream's error flag stays set after a failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        error_stop("error while writing to standard output", StopStatus::InputOutput);
    }
}

UnitsClosedAtEnd::~UnitsClosedAtEnd() {
    for (std::FILE** file : {&deck_.file, &gauss_.file, &report_.file}) {
        if (*file != nullptr) std::fclose(*file);
        *file = nullptr;
    }
}
