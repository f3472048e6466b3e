#include "START.hpp"

#include <fstream>

void START(const std::string& PROCESSOR, const CommandRunner& RUN, int& STATUS, int& TERL_EXIT) {
    bool started = false;
    int ignored = 0;
    RUN(PROCESSOR, "dazuvav", started, ignored);  // goes on whatever happened
    RUN(PROCESSOR, "terl", started, TERL_EXIT);
    // The exit codes of the commands are never passed on; 255 is what -1 becomes as a status.
    STATUS = started ? 0 : 255;
}

namespace {

// Rows of a report: the lines after its column heading; -1 when there is no heading, -2 when
// there is no report.
int report_rows(const std::string& report) {
    std::ifstream in(report);
    if (!in) return -2;
    std::string line;
    int rows = -1;
    while (std::getline(in, line)) {
        if (rows >= 0 && line.find_first_not_of(' ') != std::string::npos) ++rows;
        if (rows < 0 && line.find("SigmaZ") != std::string::npos) rows = 0;
    }
    return rows;
}

}  // namespace

std::string terl_outcome(int STATUS, int TERL_EXIT, const std::string& report) {
    if (STATUS != 0) return "terl could not be run: the command processor could not be started";
    if (TERL_EXIT == 127) return "terl failed: the command terl was not found";
    if (TERL_EXIT != 0)
        return "terl failed (exit status " + std::to_string(TERL_EXIT) + "): see its message above";
    const int rows = report_rows(report);
    if (rows == -2) return "terl ended without a report " + report;
    if (rows < 0) return "terl ended, but " + report + " has no result table";
    return report + " written: " + std::to_string(rows) + (rows == 1 ? " row" : " rows");
}
