// The calibration record window end to end: a real driver library, the
// in-process simulator with a known error on the input, the record and its
// certificate saved in the module's folder, the history shown afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "PdfText.h"
#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "TestHost.h"
#include "certificate/CalibrationCertificate.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "core/NumberText.h"
#include "service/CalibrationRecordFile.h"
#include "ui/CalibrationRecordWindowLogic.h"

namespace {

using zk::CalibrationRecordWindowLogic;
using zk::RecordStep;

// AIN1 is the input under test, both in the window's input choice and in the simulator's signal
// and skew.
constexpr unsigned kInput = 1;

class CalibrationRecordWindowSimulator : public zktest::SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        // The window talks to the in-process simulator through the LAN converter on the
        // simulator's UDP port.
        data.InterfaceType = zk::ikLanConverter;
        data.UdpPort = UdpPort();
        ASSERT_TRUE(zk::ConnectTo(data, {1, 4, 0, {}}, {}).Ok());
        window.SetCertificateWriter([](const zk::CalibrationRecord& record, const std::string& hash,
                                       const std::string& path, std::string& error) {
            return zk::WriteCalibrationCertificate(record, hash, path, false, error);
        });
        window.FormShow();
        auto& in = window.Input();
        in.ComboBox1Index = kInput;
        in.ComboBox2Index = 0;  // "+/- 10V ss"
        // Called right after choosing the range, so the window takes up that range's defaults
        // before the typed fields below are set.
        window.ComboBox2Change();
        // These fill every field that a record must name before it can start, plus the folder it
        // is saved in.
        in.Edit1Text = "SN-77";
        in.Edit5Text = "3";
        in.Edit7Text = "2";
        in.Edit8Text = "Kalibrátory a.s.";
        in.Edit10Text = "4711";
        in.Edit11Text = "KL-2025/118";
        in.Edit12Text = "31.12.2099";
        in.Edit14Text = "Jana Nováková";
        in.Edit16Text = folder.Path();
    }
    void TearDown() override {
        // The handle is copied into a local variable before DriverClose takes it. The driver is
        // closed only if the connection is still usable, and always before the simulator stops.
        std::uint32_t handle = data.DriverHandle;
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }
    void Apply(double value, double noise = 0) {
        ASSERT_TRUE(
            Sim().SetAnalogSignal(1, kInput, {zksim::SignalShape::Constant, value, 0, 10, noise}));
    }
    // Applies the nominal value the window asks for and confirms it.
    void ConfirmPoints(RecordStep step) {
        // The loop works through the step's points in order. Each time it parses the nominal value
        // the window asks for (e.g. "-10,000"), applies exactly that value, and confirms it. A
        // status other than " " stops the test and prints the last log line.
        while (window.Step() == step) {
            const double nominal = *zk::ParseDecimalText(window.State().Edit17Text);
            Apply(nominal);
            window.Button2Click();
            ASSERT_EQ(window.StatusText(), " ") << window.State().Memo1Lines.back();
        }
    }
    // This is a substring match, so it finds a message even inside a longer log line.
    bool Logged(const std::string& line) const {
        for (const std::string& l : window.State().Memo1Lines)
            if (l.find(line) != std::string::npos) return true;
        return false;
    }

    zk::TData data;
    zktest::TestHost host;
    zktest::TempFolder folder;
    // The window holds host and data by reference. It is declared after them so that they are
    // built before it.
    CalibrationRecordWindowLogic window{host, data};
};

TEST_F(CalibrationRecordWindowSimulator,
       AsFoundFailsAdjustedAsLeftPassesRecordAndCertificateSaved) {
    // Gain 0.985 and offset 12 make every reading off by -0.015 × applied + 0.012 V. For example,
    // at -10 V the error is +0.162 V, far outside the tolerance, so the as-found check fails.
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {0.985, 12}));
    window.Button1Click();
    ASSERT_EQ(window.Step(), RecordStep::AsFound) << window.StatusText();
    EXPECT_EQ(window.State().Edit17Text, "-10,000");
    // The start button and the setup fields stay disabled for as long as a record is in progress.
    EXPECT_FALSE(window.State().Button1Enabled);
    EXPECT_FALSE(window.State().SetupEnabled);
    ConfirmPoints(RecordStep::AsFound);
    EXPECT_TRUE(Logged("Stav před seřízením: nevyhovuje."));
    // Skipping the adjustment is offered only when the as-found check passes, which it does not
    // here.
    EXPECT_FALSE(window.State().Button3Enabled);
    ASSERT_EQ(window.Step(), RecordStep::AdjustZero);
    // The five default points give five as-found rows. The as-left pass then adds five more,
    // making the ten rows checked below.
    EXPECT_EQ(window.State().Grid1Rows.size(), 5u);

    // The adjustment takes the zero first at 0 V, then the span at the 9 V the window asks for.
    Apply(0.0);
    window.Button2Click();
    ASSERT_EQ(window.Step(), RecordStep::AdjustSpan);
    EXPECT_EQ(window.State().Edit17Text, "9,000");
    Apply(9.0);
    window.Button2Click();
    ASSERT_EQ(window.Step(), RecordStep::AsLeft) << window.State().Memo1Lines.back();
    EXPECT_TRUE(Logged("Vstup zkalibrován."));
    ConfirmPoints(RecordStep::AsLeft);

    ASSERT_EQ(window.Step(), RecordStep::Done);
    EXPECT_TRUE(Logged("Výsledek: VYHOVUJE"));
    EXPECT_EQ(window.State().Grid1Rows.size(), 10u);
    EXPECT_TRUE(window.State().Button1Enabled);
    const std::string& saved = window.SavedRecord();
    // The record is saved in a subfolder of the chosen folder named after the serial number typed
    // in Edit1.
    EXPECT_EQ(std::filesystem::path(saved).parent_path(), folder.Path() + "/vyrobni-cislo-SN-77");
    const zk::LoadedRecord loaded = zk::LoadRecordFile(saved);
    ASSERT_TRUE(loaded.Valid()) << loaded.Error;
    for (const zk::PointReading& p : loaded.Record->AsFound)
        EXPECT_NEAR(p.Error, p.Applied * -0.015 + 0.012, 0.001) << p.Applied;
    // After the adjustment, the skew is calibrated out, so every as-left error is within 1 mV of
    // zero.
    for (const zk::PointReading& p : loaded.Record->AsLeft) EXPECT_NEAR(p.Error, 0.0, 0.001);

    ASSERT_EQ(window.SavedCertificate(), zk::SiblingPath(saved, ".pdf"));
    ASSERT_TRUE(std::filesystem::exists(window.SavedCertificate()));
    // The certificate's text is checked only where PDF text extraction is available; its file is
    // checked regardless.
    if (zktest::PdfTextAvailable()) {
        const std::optional<std::string> text = zktest::PdfText(window.SavedCertificate());
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("VYHOVUJE"), std::string::npos) << *text;
        EXPECT_NE(text->find("SN-77"), std::string::npos) << *text;
    }
    // The history now holds the record: its as-found and as-left errors.
    ASSERT_EQ(window.State().Grid2Rows.size(), 5u);
    // The change column shows a dash, because this is the first record for the serial number.
    EXPECT_EQ(window.State().Grid2Rows[0][2], "–");  // no previous record
}

TEST_F(CalibrationRecordWindowSimulator, APassingInputIsRecordedWithoutAdjustment) {
    // An offset of 1 with no gain error leaves a 1 mV error at each point, well inside the
    // tolerance.
    ASSERT_TRUE(Sim().SetInputSkew(1, kInput, {1.0, 1}));
    // Only two points are taken in each pass.
    window.Input().Edit2Text = "10; 90";
    window.Button1Click();
    ConfirmPoints(RecordStep::AsFound);
    ASSERT_EQ(window.Step(), RecordStep::AdjustZero);
    EXPECT_TRUE(Logged("Stav před seřízením: vyhovuje."));
    ASSERT_TRUE(window.State().Button3Enabled);
    window.Button3Click();
    EXPECT_EQ(window.Step(), RecordStep::Done);
    EXPECT_TRUE(Logged("Seřízení vynecháno"));
    const zk::LoadedRecord loaded = zk::LoadRecordFile(window.SavedRecord());
    ASSERT_TRUE(loaded.Valid());
    EXPECT_FALSE(loaded.Record->Adjustment.Performed);
    // When the adjustment is skipped, the as-found readings are recorded again as the as-left
    // ones.
    EXPECT_EQ(loaded.Record->AsLeft, loaded.Record->AsFound);
}

// +/- 0.5 V of noise against a band of 4 mV: five readings in a row within it
// about once in 10^9 tries.
constexpr double kNoise = 0.5;

TEST_F(CalibrationRecordWindowSimulator, ZrusitEndsTheWaitForAStableReading) {
    Apply(-10.0, kNoise);
    window.Input().Edit5Text = "5";
    // The 60 s wait is far longer than the test, so only the cancel can end it.
    window.Input().Edit7Text = "60";
    window.Button1Click();
    ASSERT_EQ(window.Step(), RecordStep::AsFound);
    int passes = 0;
    host.OnPendingEvents = [&] {
        // The cancel arrives on the third pass over events while the window is still waiting for a
        // stable reading.
        if (++passes == 3) window.Button4Click();
    };
    window.Button2Click();
    // A cancelled record returns to Idle, saves nothing and enables the start button again.
    EXPECT_EQ(window.Step(), RecordStep::Idle);
    EXPECT_TRUE(Logged("Protokol kalibrace zrušen; nic nebylo uloženo."));
    EXPECT_TRUE(window.SavedRecord().empty());
    EXPECT_TRUE(window.State().Button1Enabled);
}

TEST_F(CalibrationRecordWindowSimulator, ANoisyInputTimesOutAndThePointIsTakenAgain) {
    Apply(-10.0, kNoise);
    window.Input().Edit5Text = "5";
    // With a 0,3 s limit and the noisy signal, the wait gives up almost surely before five steady
    // readings come.
    window.Input().Edit7Text = "0,3";
    window.Button1Click();
    window.Button2Click();
    // A timeout keeps the window on the same point, with no row added, so the point can be
    // confirmed again.
    EXPECT_EQ(window.Step(), RecordStep::AsFound);
    EXPECT_TRUE(Logged("Hodnota se neustálila do 0,3 s"));
    EXPECT_TRUE(window.State().Grid1Rows.empty());
    // With the noise gone, the same point is taken on the next confirmation.
    Apply(-10.0);
    window.Button2Click();
    EXPECT_EQ(window.State().Grid1Rows.size(), 1u);
}

}  // namespace
