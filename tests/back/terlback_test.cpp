// terlback end to end: a case in, JSON and CSV out; the F25 route; threads that change nothing;
// errors with their status and wording; files written whole or left alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "terl/engine.hpp"

namespace {

namespace fs = std::filesystem;

// How one run of the program ended: its exit status, or -1 when the shell did not exit normally,
// and all it wrote to standard error.
struct Outcome {
    int status;
    std::string err;
};

class Terlback : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files. The name of a parameterized test holds a slash, so the folder may be
        // nested and needs create_directories.
        dir_ = fs::temp_directory_path() / ("terlback_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a run reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the program inside the test's folder, so relative paths in the arguments, and in the
    // messages checked, are plain file names. Each run overwrites out.txt and err.txt: read what
    // one run printed before starting the next. A path with spaces needs its own quotes in the
    // arguments.
    Outcome run(const std::string& arguments) const {
        const std::string command = "cd '" + dir_.string() + "' && '" TERLBACK_PROGRAM "' " + arguments +
                                    " > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("err.txt")};
    }

    fs::path dir_;
};

// Moduli a basin is made from by the engine directly (not through the code under test).
const std::vector<double> kE{6000.0, 350.0, 70.0};
const std::vector<double> kSensors{0, 200, 300, 450, 600, 900, 1200, 1500, 1800};

// The surface deflections under the plate at each sensor for the moduli kE. The Poisson's ratios,
// thicknesses and plate radius are written out again in back_case and must agree with it, or the
// fit would look for moduli that did not make the basin.
std::vector<double> engine_basin(double pressure) {
    terl::Engine engine({{kE[0], 0.35, 160.0}, {kE[1], 0.35, 300.0}, {kE[2], 0.45, 0.0}},
                        terl::EngineOptions{1e-10, 1, std::size_t(32) << 20});
    std::vector<double> d;
    // The factor 1000 turns the engine's millimetres into the micrometres in which a case gives
    // its deflections.
    for (double r : kSensors) d.push_back(1000.0 * engine.axisymmetric(150.0, pressure, 0.0, r, 1).disp_z);
    return d;
}

// A case with all three moduli unknown, each given differently: bounds without a seed, a seed
// without bounds, and an empty object. That last one is spelled json::object() because bare braces
// would make a null. Both drops come from the same moduli under different pressures, so both must
// lead back to kE.
std::string back_case() {
    nlohmann::json c = {
        {"layers",
         {{{"thickness", 160}, {"nu", 0.35}, {"E", {{"min", 500}, {"max", 30000}}}},
          {{"thickness", 300}, {"nu", 0.35}, {"E", {{"seed", 2000}}}},
          {{"nu", 0.45}, {"E", nlohmann::json::object()}}}},
        {"plate", {{"radius", 150}}},
        {"sensors", kSensors},
        {"drops",
         {{{"id", "km 1.250 drop 2"}, {"pressure", 0.7}, {"deflections", engine_basin(0.7)}},
          {{"id", "km 1.250 drop 3"}, {"pressure", 0.9}, {"deflections", engine_basin(0.9)}}}}};
    return c.dump();
}

TEST_F(Terlback, FitsEveryDropAndWritesJsonAndCsv) {
    write("back.json", back_case());
    ASSERT_EQ(run("--case back.json --json out.json --csv out.csv").status, 0) << read("err.txt");
    const auto results = nlohmann::json::parse(read("out.json"))["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["id"], "km 1.250 drop 2");
    EXPECT_EQ(results[1]["id"], "km 1.250 drop 3");
    for (const auto& r : results) {
        // Within 0.1 %: 6000 may come back as 5994 to 6006. The basins carry no added noise, so
        // the misfit must be close to zero as well.
        for (std::size_t i = 0; i < kE.size(); ++i)
            EXPECT_NEAR(r["E"][i].get<double>() / kE[i], 1.0, 1e-3) << r.dump();
        EXPECT_TRUE(r["converged"].get<bool>());
        EXPECT_LT(r["rms_percent"].get<double>(), 0.01);
        EXPECT_EQ(r["residuals_um"].size(), kSensors.size());
        EXPECT_EQ(r["E_interval"].size(), kE.size());
    }
    std::istringstream csv(read("out.csv"));
    std::string header, row;
    std::getline(csv, header);
    // Only the start of the header is fixed: the id, one modulus per layer, then the interval
    // bounds. Columns further on may change without failing this.
    EXPECT_EQ(header.rfind("id,E1,E2,E3,E1_low,E1_high,", 0), 0u) << header;
    int rows = 0;
    while (std::getline(csv, row)) ++rows;
    EXPECT_EQ(rows, 2);
}

// The two files are compared byte for byte, so neither the order of the drops nor a last digit may
// depend on the thread count. Anything that varies from run to run, such as a time, would break
// this if it were written to the JSON.
TEST_F(Terlback, ThreadsChangeNothing) {
    write("back.json", back_case());
    ASSERT_EQ(run("--case back.json --json one.json --threads 1").status, 0);
    ASSERT_EQ(run("--case back.json --json two.json --threads 2").status, 0);
    EXPECT_EQ(read("one.json"), read("two.json"));
}

// The structure gives only the layers; plate, sensors and drops come from the F25 file. The moduli
// behind these measured basins are not known, so the test checks the count and the order of the
// results, not their values.
TEST_F(Terlback, ReadsAnF25FileWithAStructure) {
    write("structure.json", R"({"layers": [{"thickness": 160, "nu": 0.35, "E": {}},
        {"thickness": 300, "nu": 0.35, "E": {}}, {"nu": 0.45, "E": {}}]})");
    const std::string f25 = std::string(TERL_SOURCE_DIR) + "/tests/back/data/road.f25";
    ASSERT_EQ(run("--f25 '" + f25 + "' --structure structure.json --json out.json").status, 0) << read("err.txt");
    const auto results = nlohmann::json::parse(read("out.json"))["results"];
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[3]["id"], "station 12550 drop 1");
}

// One failing command line. An empty case_text means that no back.json is written; message need
// only occur somewhere in standard error.
struct Failure {
    const char* name;
    std::string arguments;
    std::string case_text;
    int status;
    std::string message;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Terlback.
class TerlbackFailure : public Terlback, public ::testing::WithParamInterface<Failure> {};

TEST_P(TerlbackFailure, StopsWithItsStatusAndLeavesTheOldFile) {
    if (!GetParam().case_text.empty()) write("back.json", GetParam().case_text);
    // An earlier result is put in place first, so the last check shows that a failed run neither
    // truncates nor replaces it.
    write("out.json", "old");
    const Outcome r = run(GetParam().arguments);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(read("out.json"), "old");
}

// Status 2 goes with the command line, a file that cannot be opened and text that is not JSON;
// status 3 with input that was read but whose content is refused. The cases with "{}" expect the
// message about the options or paths, so those are checked before the lack of layers is reported.
// The far sensor, 9e7 mm out, is 600000 plate radii from the load.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerlbackFailure,
    ::testing::Values(
        Failure{"missing_file", "--case none.json --json out.json", "", 2, "cannot open file \"none.json\""},
        Failure{"not_json", "--case back.json --json out.json", "{\"layers\":\n[,]}", 2, "is not JSON (line 2"},
        Failure{"unknown_key", "--case back.json --json out.json",
                R"({"layers": [{"nu": 0.4, "E": 60, "colour": 1}], "plate": {"radius": 150}, "sensors": [0], "drops": []})",
                3, "layers[0] has an unknown key \"colour\""},
        Failure{"bad_f25_line", "--f25 '" TERL_SOURCE_DIR "/tests/back/data/bad_number.f25' --structure back.json --json out.json",
                R"({"layers": [{"nu": 0.4, "E": {}}]})", 3, "line 4"},
        Failure{"no_input", "--json out.json", "", 2, "--case"},
        Failure{"sensor_beyond_reach", "--case back.json --json out.json",
                R"({"layers": [{"thickness": 150, "nu": 0.35, "E": {}}, {"nu": 0.4, "E": 60}], "plate": {"radius": 150},
                    "sensors": [0, 300, 9e7], "drops": [{"pressure": 0.7, "deflections": [400, 250, 1]}]})",
                3, "sensors[2] lies too far from the centre of the load"},
        Failure{"output_is_an_output", "--case back.json --json out.json --csv out.json", "{}", 2,
                "--json \"out.json\" and --csv \"out.json\" are the same file"},
        Failure{"output_is_the_input", "--case back.json --json back.json", "{}", 2,
                "--json \"back.json\" is the same file as --case \"back.json\""},
        Failure{"unknown_option", "--case back.json --colour", "{}", 2, "colour"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Terlback, UnwritableOutputIsStatus2) {
    write("back.json", back_case());
    // The folder does not exist and the program is not expected to create it; the message repeats
    // the path as it was given.
    const Outcome r = run("--case back.json --json no/such/folder/out.json");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write file \"no/such/folder/out.json\""), std::string::npos) << r.err;
}

TEST_F(Terlback, HelpAndVersion) {
    EXPECT_EQ(run("--help").status, 0);
    // Help goes to standard output, not standard error, and is read before the next run overwrites
    // out.txt.
    EXPECT_NE(read("out.txt").find("--f25"), std::string::npos);
    EXPECT_EQ(run("--version").status, 0);
    EXPECT_NE(read("out.txt").find("terlback"), std::string::npos);
}

}  // namespace
