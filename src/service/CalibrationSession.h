#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "service/CalibrationRecord.h"
#include "service/ModuleSnapshot.h"
#include "service/StabilityWait.h"

namespace zk {

class ModuleLink;
struct TData;

// What a record is taken with, before the first reading.
struct RecordSetup {
    RecordedModule Module;
    unsigned Input = 0;
    unsigned RangeCode = 0;
    std::vector<double> PointPercents = DefaultPointPercents();
    double TolerancePercent = 0.1;
    double GuardBandPercent = 0.0;
    StabilityCriterion Stability;
    ReferenceInstrument Reference;
    std::string Technician;
    std::string Ambient;
};

// The setup a range gets unless told otherwise: its tolerance and band.
RecordSetup DefaultRecordSetup(unsigned input, unsigned rangeCode);

// The connected module as a record names it; `serialNumber` as entered.
RecordedModule RecordedModuleOf(const TData& data, const std::string& serialNumber);

// Why a setup cannot be used (Czech), or empty when it can.
std::string SetupProblem(const RecordSetup& setup);

// What a record must name and the setup does not: the technician and the
// reference's serial number, certificate and its due date ("jméno technika,
// platnost kalibrace etalonu"); empty when it names them all.
std::string MissingRecordFields(const RecordSetup& setup);

// Where a record stands.
enum class RecordStep {
    Idle,        // not begun, or abandoned
    AsFound,     // a test point before the adjustment
    AdjustZero,  // the adjustment: the input shorted
    AdjustSpan,  // the adjustment: a known value of 80-100 % of the range applied
    AsLeft,      // a test point after the adjustment
    Done,        // the record is complete
};

enum class StepResult {
    Done,              // the step was taken; the record moved on
    Unstable,          // no stable reading within the time: the point stays
    ExchangeFailed,    // an exchange failed: the step stays
    Stopped,           // the wait was ended from outside: the step stays
    MeasurementError,  // the adjustment's readings give no constants: it starts again
    BadValue,          // the value given is refused: the step stays
    Mismatch,          // a constant read back differs: the adjustment starts again
    WrongStep,         // nothing to do in this step
};

struct StepOutcome {
    StepResult Result = StepResult::Done;
    std::string Text;  // what happened, in words (Czech); for Done the point's result
};

// The as-found / adjust / as-left sequence of one input and range over a link
// to the module. Each reading of a test point is the calibrated value the
// module reports (as the live-value windows show it) and waits for it to be
// stable; the adjustment is the two-point calibration of the calibration
// window, with its constants computed and stored alike.
class CalibrationSession {
public:
    using WallClock = std::function<std::time_t()>;

    CalibrationSession(ModuleLink& link, WaitClock& clock, WallClock wallClock = {});

    // Checks the setup, reads the input's constants, switches the input to the
    // range (written and read back, as the calibration does; it stays so) and
    // starts at the first as-found point.
    ServiceResult Begin(const RecordSetup& setup);

    RecordStep Step() const { return step_; }
    // The test point under way (AsFound, AsLeft), from 0.
    std::size_t PointIndex() const { return point_; }
    std::size_t PointCount() const { return record_.PointPercents.size(); }
    // The value to apply now: the test point's value; at the span point a
    // value of 90 % of the full scale; 0 when the input is shorted.
    double NominalValue() const;

    // A test point: takes the stable reading with `applied` applied.
    StepOutcome MeasurePoint(double applied);
    // The adjustment's zero point: the shorted input's uncalibrated reading.
    StepOutcome MeasureZero();
    // The adjustment's span point: `reference` applied; computes and stores
    // the constants and goes on to the as-left points.
    StepOutcome MeasureSpan(double reference);
    // Only at the zero point, when the input passed as found: the as-left
    // readings are the as-found ones.
    bool CanSkipAdjustment() const;
    StepOutcome SkipAdjustment(const std::string& reason);
    void Abandon() { step_ = RecordStep::Idle; }

    // Whether every as-found point passed (once they were all taken).
    bool AsFoundPasses() const;
    const CalibrationRecord& Record() const { return record_; }

    // The instruction of the step in words, without how to confirm it:
    // "Před seřízením, bod 2 z 5 (25 % rozsahu): přiveď na vstup AIN3 hodnotu
    // -5,000 V z etalonu."
    std::string Instruction() const;

    // The decimal separator of the texts (a comma unless told otherwise).
    void SetDecimalSeparator(std::string separator) { separator_ = std::move(separator); }
    const std::string& DecimalSeparator() const { return separator_; }

private:
    std::string UtcNow() const;
    ServiceResult ReadConstants(CalibrationBytes& bytes);
    StepOutcome Finish();
    StepOutcome Failed(const ModuleReply& reply);

    ModuleLink& link_;
    WaitClock& clock_;
    WallClock wallClock_;
    CalibrationRecord record_;
    RecordStep step_ = RecordStep::Idle;
    std::size_t point_ = 0;
    CalibrationBlock block_;
    std::string separator_ = ",";
};

// How long the input settles before each uncalibrated reading of the
// adjustment, as in the calibration window.
inline constexpr unsigned kAdjustmentSettleMs = 400;

// "2025-03-01T08:15:02Z"
std::string UtcTimeText(std::time_t time);

}  // namespace zk
