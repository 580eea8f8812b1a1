// zkctl cal: the calibration record at the terminal, through the real
// driver library to the in-process simulator. A "rig" stands in for the
// technician and the reference: before each answer it puts the value the
// step asks for on the simulated input.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "PdfText.h"
#include "ZkctlFixture.h"
#include "service/CalibrationRecordFile.h"

namespace {

using zktest::Outcome;

// Passed to the command as "AIN2"; the simulator calls address the module at address 1.
constexpr unsigned kInput = 2;  // a voltage input of the ZK-4411 at address 1

// Answers the prompts one line at a time; before handing a line out it
// applies that step's signal, so the reading taken after it sees it.
class Rig : public std::streambuf {
public:
    // Signal, when set, is put on the input before Line is handed out; without it the input keeps
    // its last value. An empty Line is a bare Enter.
    struct Step {
        std::optional<double> Signal;
        std::string Line;
    };
    // A case that works on another input passes its number here instead of kInput.
    Rig(zksim::Simulator& sim, std::deque<Step> steps, unsigned input = kInput)
        : sim_(sim), steps_(std::move(steps)), input_(input) {}
    // Steps not yet consumed; 0 after a run shows every prepared answer was read.
    std::size_t Left() const { return steps_.size(); }

protected:
    // The istream calls this when its buffer is empty. Only then is the next step popped and its
    // signal applied, so the input changes right when the command reads its next answer. After the
    // last step it returns eof, so a command wanting more answers sees the end of input.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (steps_.empty()) return traits_type::eof();
        // Copied before pop_front, which destroys the deque's element.
        const Step step = steps_.front();
        steps_.pop_front();
        if (step.Signal)
            sim_.SetAnalogSignal(1, input_, {zksim::SignalShape::Constant, *step.Signal});
        // current_ owns the characters that setg points into, so it must stay alive until the next
        // underflow replaces it.
        current_ = step.Line + "\n";
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    zksim::Simulator& sim_;
    std::deque<Step> steps_;
    unsigned input_;
    std::string current_;
};

class ZkctlCal : public zktest::Zkctl {
protected:
    std::string Records() const { return Path("kalibrace"); }
    // What every record names, with short stability waits (`readings` in a
    // row, at most `timeout` s).
    std::vector<std::string> Record(std::vector<std::string> more, const std::string& timeout = "2",
                                    const std::string& readings = "3") const {
        // The input name is at index 2, where the tolerance test swaps in its own input. The
        // caller's options are appended after the fixed ones.
        std::vector<std::string> arguments{"cal",
                                           "record",
                                           "AIN" + std::to_string(kInput),
                                           "+/- 10V ss",
                                           "--technician",
                                           "Jana Nováková",
                                           "--ref-maker",
                                           "Kalibrátory a.s.",
                                           "--ref-model",
                                           "K-55",
                                           "--ref-serial",
                                           "4711",
                                           "--ref-certificate",
                                           "KL-2025/118",
                                           "--ref-uncertainty",
                                           "0,01 % + 0,2 mV",
                                           "--ambient",
                                           "23 °C",
                                           "--records",
                                           Records(),
                                           "--readings",
                                           readings,
                                           "--reading-interval",
                                           "5",
                                           "--stable-timeout",
                                           timeout};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // The one record file saved, or empty.
    std::vector<std::string> RecordFiles() const {
        // A failed iteration, such as a missing directory after remove_all, ends the scan with
        // whatever was found. Only .json files count, so the PDF reports beside them are ignored.
        std::vector<std::string> files;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(Records(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->path().extension() == ".json") files.push_back(it->path().string());
        return files;
    }
    // Every step of a full record: points at -10, -5, 0, 5, 10 V, the
    // shorted input, the span point at `span` V (typed as `typedSpan`), the
    // points again.
    std::deque<Rig::Step> FullRecord(double span = 9.0, const std::string& typedSpan = "9") {
        // Twelve steps: five as-found points answered with Enter, the shorted input at 0 V, the
        // span point with its typed value, then five as-left points.
        std::deque<Rig::Step> steps;
        for (const double value : {-10.0, -5.0, 0.0, 5.0, 10.0}) steps.push_back({value, ""});
        steps.push_back({0.0, ""});
        steps.push_back({span, typedSpan});
        for (const double value : {-10.0, -5.0, 0.0, 5.0, 10.0}) steps.push_back({value, ""});
        return steps;
    }
};

TEST_F(ZkctlCal, AsFoundFailsByTheSkewTheAdjustmentCorrectsItAndTheRecordHoldsBoth) {
    // A skew of {1.02, −15} makes the test expect each as-found error to be Applied × 0.02 − 0.015
    // V. At −10 V that is −0.215, at 10 V 0.185.
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.02, -15}));
    Rig rig(Sim(), FullRecord());
    std::istream in(&rig);
    const Outcome recorded = Run(Record({"--ref-due", "2099-12-31"}), in);
    ASSERT_EQ(recorded.Code, 0) << recorded.Err << recorded.Out;
    // All twelve answers were consumed by the command.
    EXPECT_EQ(rig.Left(), 0u);
    EXPECT_NE(recorded.Out.find("Stav před seřízením: nevyhovuje"), std::string::npos)
        << recorded.Out;
    EXPECT_NE(recorded.Out.find("Vstup zkalibrován."), std::string::npos);
    EXPECT_NE(recorded.Out.find("Stav po seřízení: vyhovuje"), std::string::npos);
    EXPECT_NE(recorded.Out.find("Výsledek: VYHOVUJE"), std::string::npos);
    // The reference's due date lies far ahead, so no warning is expected.
    EXPECT_EQ(recorded.Err.find("varování"), std::string::npos);

    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    // Records are filed in a subdirectory per module type and address under the records directory.
    EXPECT_EQ(std::filesystem::path(files[0]).parent_path(), Records() + "/ZK-4411-adresa-1");
    EXPECT_NE(recorded.Out.find("Protokol uložen do " + files[0]), std::string::npos);
    const zk::LoadedRecord loaded = zk::LoadRecordFile(files[0]);
    ASSERT_TRUE(loaded.Valid()) << loaded.Error;
    const zk::CalibrationRecord& record = *loaded.Record;
    ASSERT_EQ(record.AsFound.size(), 5u);
    for (const zk::PointReading& point : record.AsFound)
        EXPECT_NEAR(point.Error, point.Applied * 0.02 - 0.015, 0.001) << point.Applied;
    for (const zk::PointReading& point : record.AsLeft) EXPECT_NEAR(point.Error, 0.0, 0.001);
    EXPECT_EQ(record.Technician, "Jana Nováková");
    EXPECT_EQ(record.Reference.CertificateNumber, "KL-2025/118");
    EXPECT_EQ(record.Module.Identification, "ZK-4411  v.1.03");
    // The calibration constants the adjustment left in the module, compared byte for byte.
    EXPECT_EQ(record.ConstantsAfter,
              (zk::CalibrationBytes{0x0F, 0x00, 0xD8, 0x27, 0x10, 0x27, 0x83}));

    // verify recomputes the record's SHA-256 and must print the same hash that LoadRecordFile
    // reports.
    const Outcome verified = Run({"cal", "verify", files[0]});
    EXPECT_EQ(verified.Code, 0) << verified.Err;
    EXPECT_NE(verified.Out.find("neporušený, SHA-256 " + loaded.Hash), std::string::npos);

    const Outcome reported = Run({"cal", "report", files[0]});
    ASSERT_EQ(reported.Code, 0) << reported.Err;
    const std::string pdf = zk::SiblingPath(files[0], ".pdf");
    EXPECT_NE(reported.Out.find("Protokol PDF uložen do " + pdf), std::string::npos);
    // The PDF's text is checked only where PdfTextAvailable says the extraction tool exists;
    // otherwise only the saved path is checked.
    if (zktest::PdfTextAvailable()) {
        const std::optional<std::string> text = zktest::PdfText(pdf);
        ASSERT_TRUE(text) << pdf;
        for (const char* expected : {"PROTOKOL O KALIBRACI", "VYHOVUJE", "nevyhovuje",
                                     "Jana Nováková", "KL-2025/118", "Podpis", loaded.Hash.c_str()})
            EXPECT_NE(text->find(expected), std::string::npos) << expected << "\n" << *text;
        // No overdue-reference warning appears on the certificate, and a single form feed means
        // one page.
        EXPECT_EQ(text->find("SKONČILA"), std::string::npos);
        EXPECT_EQ(std::count(text->begin(), text->end(), '\f'), 1) << "one A4 page";
    }
    // Never over a file without --force.
    const Outcome again = Run({"cal", "report", files[0]});
    // An existing PDF is refused with exit code 7, while --force overwrites it.
    EXPECT_EQ(again.Code, 7);
    EXPECT_NE(again.Err.find("už existuje"), std::string::npos);
    EXPECT_EQ(Run({"cal", "report", files[0], "--force"}).Code, 0);

    // History: the drift table of the module's records.
    const Outcome history = Run({"cal", "history", "--records", Records()});
    EXPECT_EQ(history.Code, 0) << history.Err;
    EXPECT_NE(history.Out.find("AIN2, +/- 10V ss"), std::string::npos) << history.Out;
    EXPECT_NE(history.Out.find("Nyní před seřízením [V]"), std::string::npos) << history.Out;
    EXPECT_NE(history.Out.find("-0.2150 !"), std::string::npos) << history.Out;
}

// "--points 50" with "--skip-adjust" on an input without skew needs one answer, the point at 50 %
// of the range, which is 0 V here.
TEST_F(ZkctlCal, AnEditedRecordFailsItsCheckAndGetsNoCertificate) {
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 0}));
    Rig rig(Sim(), {{0.0, ""}});
    std::istream in(&rig);
    ASSERT_EQ(Run(Record({"--ref-due", "2099-12-31", "--points", "50", "--skip-adjust"}), in).Code,
              0);
    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);

    // One byte: the technician's "J" becomes "K".
    std::string text;
    {
        std::ifstream file(files[0]);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The opening quote anchors the technician's name in the JSON; one changed letter is enough to
    // break the saved hash.
    const std::size_t at = text.find("\"Jana");
    ASSERT_NE(at, std::string::npos);
    text[at + 1] = 'K';
    // Truncating rewrites the whole file with the edited text.
    std::ofstream(files[0], std::ios::trunc) << text;

    const Outcome verified = Run({"cal", "verify", files[0]});
    // The edited record is refused everywhere with exit code 7: verify names the hash mismatch,
    // report writes no PDF, and history over the module's directory reports the file as skipped.
    EXPECT_EQ(verified.Code, 7);
    EXPECT_NE(verified.Err.find("SHA-256 nesouhlasí: protokol byl po uložení změněn"),
              std::string::npos)
        << verified.Err;
    const Outcome reported = Run({"cal", "report", files[0]});
    EXPECT_EQ(reported.Code, 7);
    EXPECT_FALSE(std::filesystem::exists(zk::SiblingPath(files[0], ".pdf")));
    const Outcome history = Run({"cal", "history", std::filesystem::path(files[0]).parent_path()});
    EXPECT_EQ(history.Code, 7);
    EXPECT_NE(history.Err.find("vynechán"), std::string::npos);
}

TEST_F(ZkctlCal, AReferencePastItsDueDateIsWarnedOfInTheRecordAndTheCertificate) {
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 0}));
    Rig rig(Sim(), {{0.0, ""}});
    std::istream in(&rig);
    // A past due date in day.month.year form still lets the record be saved (exit 0). It warns on
    // standard error, sets ReferenceOverdue, and is stored in year-month-day form.
    const Outcome recorded =
        Run(Record({"--ref-due", "31.1.2020", "--points", "50", "--skip-adjust"}), in);
    ASSERT_EQ(recorded.Code, 0) << recorded.Err;
    EXPECT_NE(recorded.Err.find("zkctl: varování: platnost kalibrace etalonu skončila 31.1.2020"),
              std::string::npos)
        << recorded.Err;
    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    const zk::LoadedRecord loaded = zk::LoadRecordFile(files[0]);
    ASSERT_TRUE(loaded.Valid());
    EXPECT_TRUE(loaded.Record->ReferenceOverdue);
    EXPECT_EQ(loaded.Record->Reference.CertificateDue, "2020-01-31");
    // "--skip-adjust" on a passing input leaves the adjustment not performed.
    EXPECT_FALSE(loaded.Record->Adjustment.Performed);

    ASSERT_EQ(Run({"cal", "report", files[0]}).Code, 0);
    if (zktest::PdfTextAvailable()) {
        const std::optional<std::string> text = zktest::PdfText(zk::SiblingPath(files[0], ".pdf"));
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("PLATNOST KALIBRACE ETALONU SKONČILA"), std::string::npos) << *text;
    }
}

TEST_F(ZkctlCal, ValuesFromAFileForARigThatSetsThemItself) {
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 0}));
    // No input stream is given; the values file supplies the applied value for each point, with
    // the simulated input held at 0 V.
    ASSERT_TRUE(Sim().SetAnalogSignal(1, kInput, {zksim::SignalShape::Constant, 0.0}));
    // The rig applied 2 mV where the point asks for 0 V, and says so.
    std::ofstream(Path("hodnoty.txt")) << "0.002\n";
    const Outcome recorded = Run(Record({"--ref-due", "2099-12-31", "--points", "50",
                                         "--skip-adjust", "--values", Path("hodnoty.txt")}));
    ASSERT_EQ(recorded.Code, 0) << recorded.Err;
    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    const zk::LoadedRecord loaded = zk::LoadRecordFile(files[0]);
    ASSERT_TRUE(loaded.Valid());
    EXPECT_DOUBLE_EQ(loaded.Record->AsFound[0].Applied, 0.002);
    // The module reads 0 V while the file says 0.002 V was applied, so the error is 0 − 0.002 =
    // −0.002.
    EXPECT_NEAR(loaded.Record->AsFound[0].Error, -0.002, 1e-9);

    // A file that ends before the record is complete: nothing saved.
    std::filesystem::remove_all(Records());
    // Two points ("0;50") and no "--skip-adjust" need more answers than the one-line file holds.
    // The run ends with exit code 7, and the earlier remove_all makes the empty RecordFiles result
    // prove nothing was saved.
    const Outcome shortFile = Run(
        Record({"--ref-due", "2099-12-31", "--points", "0;50", "--values", Path("hodnoty.txt")}));
    EXPECT_EQ(shortFile.Code, 7);
    EXPECT_NE(shortFile.Err.find("skončil dříve, než byl protokol úplný"), std::string::npos)
        << shortFile.Err;
    EXPECT_TRUE(RecordFiles().empty());
}

TEST_F(ZkctlCal, ANoisyInputTimesOut) {
    // +/- 0.5 V of noise against a band of 4 mV: five readings in a row within
    // it about once in 10^9 tries.
    ASSERT_TRUE(Sim().SetAnalogSignal(1, kInput, {zksim::SignalShape::Constant, 5.0, 0, 10, 0.5}));
    // A 5 V signal with the comment's ±0.5 V noise, and a point at 75 % of ±10 V, which is 5 V.
    // Five stable readings within 0.3 s are required, and the one empty line in the file answers
    // the point.
    std::ofstream(Path("hodnoty.txt")) << "\n";
    const Outcome recorded =
        Run(Record({"--ref-due", "2099-12-31", "--points", "75", "--values", Path("hodnoty.txt")},
                   "0.3", "5"));
    // A timeout gives exit code 9 and saves no record.
    EXPECT_EQ(recorded.Code, 9);
    EXPECT_NE(recorded.Err.find("Hodnota se neustálila do 0.3 s"), std::string::npos)
        << recorded.Err;
    EXPECT_TRUE(RecordFiles().empty());
}

TEST_F(ZkctlCal, TheToleranceAndGuardBandDecideAsTyped) {
    // 0 V applied at 50 %, read 15 mV high: 0.075 % of the 20 V span. A
    // passing input is left unadjusted; a failing one is adjusted and passes.
    struct Case {
        // Options appended to the common ones, the expected exit code, and the phrase the output
        // must contain.
        std::vector<std::string> Options;
        int Code;
        const char* Said;  // on standard output, or for a refusal on standard error
    };
    // 15 mV over the 20 V span is 0.075 %. The defaults pass it, "--guard-band 0,05" and
    // "--tolerance 0.05" fail it, and tolerance 0.2 with guard band 0.1 passes. Both comma and
    // point decimals are read, while a value with "%" or a third number is refused with exit code
    // 2.
    const Case cases[] = {
        {{}, 0, "Stav před seřízením: vyhovuje"},
        {{"--guard-band", "0,05"}, 0, "Stav před seřízením: nevyhovuje"},
        {{"--tolerance", "0.05"}, 0, "Stav před seřízením: nevyhovuje"},
        {{"--tolerance", "0,2", "--guard-band", "0.1"}, 0, "Stav před seřízením: vyhovuje"},
        {{"--tolerance", "0.1 %"}, 2, "--tolerance: \"0.1 %\" není číslo"},
        {{"--guard-band", "x"}, 2, "--guard-band: \"x\" není číslo"},
        {{"--stable-timeout", "1,5,0"}, 2, "--stable-timeout"},
    };
    // Each case on an input of its own, as an adjustment stays in the module.
    unsigned input = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        ASSERT_TRUE(Sim().SetInputSkew(1, input, {1.0, 15}));
        // Four answers: the as-found point, then the shorted input, the span typed as 9 and the
        // as-left point for a case that ends up adjusted.
        Rig rig(Sim(), {{0.0, ""}, {0.0, ""}, {9.0, "9"}, {0.0, ""}}, input);
        std::istream in(&rig);
        std::vector<std::string> options{"--ref-due", "2099-12-31", "--points", "50",
                                         "--skip-adjust"};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        std::vector<std::string> arguments = Record(options);
        // Each case takes the next input, so an adjustment left in the module by one case cannot
        // affect the next.
        arguments[2] = "AIN" + std::to_string(input++);
        const Outcome recorded = Run(arguments, in);
        EXPECT_EQ(recorded.Code, c.Code) << recorded.Err;
        // A refusal (exit code 2) is checked on standard error, everything else on standard
        // output.
        const std::string& said = c.Code == 2 ? recorded.Err : recorded.Out;
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
    }
}

TEST_F(ZkctlCal, AnInputOutOfToleranceAsLeftIsSavedAndSaidSo) {
    // The technician types 9.5 V at the span point while 9 V is applied: the
    // gain comes out 5 % low and the input reads high afterwards.
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.02, -15}));
    // The span is typed as 9.5 while 9 V is applied; the full twelve steps run as in the passing
    // record.
    Rig rig(Sim(), FullRecord(9.0, "9.5"));
    std::istream in(&rig);
    const Outcome recorded = Run(Record({"--ref-due", "2099-12-31"}), in);
    // An as-left failure ends with exit code 8, yet the record is still saved, as the single file
    // shows.
    EXPECT_EQ(recorded.Code, 8) << recorded.Err;
    EXPECT_NE(recorded.Out.find("Výsledek: NEVYHOVUJE"), std::string::npos);
    EXPECT_NE(recorded.Err.find("nevyhovuje toleranci; protokol je uložen"), std::string::npos);
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(ZkctlCal, ARecordNamesItsTechnicianAndReference) {
    // Without technician and reference options the command lists every missing item in one message
    // and exits with code 2.
    const Outcome refused = Run({"cal", "record", "AIN2", "+/- 10V ss", "--records", Records()});
    EXPECT_EQ(refused.Code, 2);
    EXPECT_NE(refused.Err.find("chybí jméno technika, výrobní číslo etalonu, číslo kalibračního "
                               "listu etalonu, platnost kalibrace etalonu"),
              std::string::npos)
        << refused.Err;
    // 31 February is not a date, so the run is refused with exit code 2 before anything is
    // recorded.
    const Outcome badDate = Run(Record({"--ref-due", "31.2.2026"}));
    EXPECT_EQ(badDate.Code, 2);
    EXPECT_NE(badDate.Err.find("není datum"), std::string::npos);
    // The ±10 V range is refused for AIN8 with exit code 5, naming that input.
    const Outcome otherKind =
        Run({"cal", "record", "AIN8", "+/- 10V ss", "--technician", "J", "--ref-serial", "1",
             "--ref-certificate", "2", "--ref-due", "2099-01-01", "--records", Records()});
    EXPECT_EQ(otherKind.Code, 5);
    EXPECT_NE(otherKind.Err.find("nepatří ke vstupu AIN8"), std::string::npos) << otherKind.Err;
}

TEST_F(ZkctlCal, TheReferenceComesFromTheSettingsFile) {
    // Windows-1250, as the tool writes it.
    std::ofstream(Path("zksetup.ini"), std::ios::binary)
        << "[Kalibrace]\r\nTechnik=Petr Kr\xE1l\r\nEtalon v\xFDrobn\xED \xE8\xEDslo=99\r\n"
           "Etalon kalibra\xE8n\xED list=KL-1\r\nEtalon platnost do=2099-01-01\r\n";
    // The settings file written above in Windows-1250 with CRLF line ends supplies the technician
    // and the reference's serial, certificate and due date. No such options are on this command
    // line, and the record must hold the name decoded from that encoding.
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 0}));
    ASSERT_TRUE(Sim().SetAnalogSignal(1, kInput, {zksim::SignalShape::Constant, 0.0}));
    std::ofstream(Path("hodnoty.txt")) << "\n";
    const Outcome recorded = Run({"cal", "record", "AIN2", "+/- 10V ss", "--points", "50",
                                  "--skip-adjust", "--values", Path("hodnoty.txt"), "--records",
                                  Records(), "--readings", "2", "--reading-interval", "5"});
    ASSERT_EQ(recorded.Code, 0) << recorded.Err;
    // at(0) throws when no record was saved, which fails the test instead of reading past an empty
    // vector.
    const zk::LoadedRecord loaded = zk::LoadRecordFile(RecordFiles().at(0));
    ASSERT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.Record->Technician, "Petr Král");
    EXPECT_EQ(loaded.Record->Reference.SerialNumber, "99");
}

}  // namespace
