#include "output_units.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "driver_tables.hpp"
#include "error_stop.hpp"

using namespace terl::classic;

namespace {

[[noreturn]] void report_write_stop() {
    io_error_stop("error while writing", kReportUnit, kReportFile);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Whether `fd` is still the file the report's name stands for: a run that held the lock
// before may have renamed a new report over the one locked here.
bool still_the_report(int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(kReportFile, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Holds the report's advisory lock for the run. A file system without locks runs unlocked,
// as before.
void lock_report(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    std::fprintf(stderr, "terlfile: waiting for the other run writing %s in this folder to end\n", kReportFile);
    std::fflush(stderr);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// The first record: the new report goes to a temporary file beside the old one.
void begin_report(ReportUnit& report) {
    report.started = true;
    report.complete = 0;
    const std::error_code ec = report.fresh.open(kReportFile);
    if (!ec) {
        report.out = report.fresh.descriptor();
        return;
    }
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
        // No new file may be made here, but the report may be written: in place.
        report.out = ::dup(report.lock);
        report.in_place = report.out >= 0;
        if (report.in_place && ::ftruncate(report.out, 0) == 0) return;
    }
    io_error_stop("cannot open the file for writing", kReportUnit, kReportFile);
}

// The report of a run that ended, whole or stopped after its first record: what was written
// whole replaces the old report. Returns false when that failed.
bool end_report(ReportUnit& report) {
    bool ok = true;
    if (report.in_place) {
        ok = ::ftruncate(report.out, report.complete) == 0 && ::fsync(report.out) == 0;
        ok = ::close(report.out) == 0 && ok;
    } else if (report.fresh.is_open()) {
        if (report.complete == 0) {
            report.fresh.discard();  // not one record written: the old report stays
        } else {
            if (!report.fresh.writes_directly()) ok = ::ftruncate(report.out, report.complete) == 0;
            ok = !report.fresh.commit() && ok;
        }
    }
    report.out = -1;
    report.in_place = false;
    if (report.lock >= 0) ::close(report.lock);
    report.lock = -1;
    return ok;
}

}  // namespace

void open_report_unit(ReportUnit& report) {
    report.started = false;
    report.in_place = false;
    report.complete = 0;
    for (;;) {
        // Opened for writing, not truncated: a report that may not be written is refused now.
        const int fd = ::open(kReportFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) io_error_stop("cannot open or create the file", kReportUnit, kReportFile);
        lock_report(fd);
        if (still_the_report(fd)) {
            report.lock = fd;
            return;
        }
        ::close(fd);
    }
}

void write_report_record(ReportUnit& report, const std::string& record) {
    if (!report.started) begin_report(report);
    std::string line = record;
    line += '\n';
    if (!write_all(report.out, line.data(), line.size())) report_write_stop();
    report.complete += off_t(line.size());
    if (!report.in_place) report.fresh.keep_on_signal(long(report.complete));  // as if written in place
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
    if (!end_report(report)) report_write_stop();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        error_stop("error while writing to standard output", StopStatus::InputOutput);
    }
}

UnitsClosedAtEnd::~UnitsClosedAtEnd() {
    for (std::FILE** file : {&deck_.file, &gauss_.file}) {
        if (*file != nullptr) std::fclose(*file);
        *file = nullptr;
    }
    // A stopped run: its message follows and names the failure; this is the best that can be
    // kept.
    (void)end_report(report_);
}
