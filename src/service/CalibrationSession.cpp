/*
 * Drives the calibration of one input as a step machine held in step_ and point_. Begin validates
 * a RecordSetup, snapshots the constant block and switches the input's range. The caller then
 * measures the as-found points, and either skips the adjustment or measures zero and span, which
 * stores a new block. After that come the as-left points, and Finish reads the constants again and
 * stamps the end time. Each step method checks step_ first and returns WrongStep when called out
 * of order. Readings and results collect in record_, with numbers passed through RecordNumber.
 */
#include "service/CalibrationSession.h"

#include <cmath>

#include "comm/ModuleIdentity.h"
#include "comm/ModuleLink.h"
#include "config/CalibrationConstants.h"
#include "core/NumberText.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/ModuleIo.h"

namespace zk {
namespace {

// Operator-facing Czech texts returned inside StepOutcome by the step methods.
constexpr const char* kCalibratedText = "Vstup zkalibrován.";
constexpr const char* kMeasurementErrorText =
    "Chyba naměřených hodnot. Zkontroluj připojení vstupu; seřízení začíná znovu nulovým bodem.";
constexpr const char* kConfigWriteErrorText =
    "Chyba zápisu do konfigurační paměti modulu; seřízení začíná znovu nulovým bodem.";
constexpr const char* kCurrentOutsideText = "Hodnota proudu musí být v rozsahu 1-25 mA.";
constexpr const char* kStoppedText = "Měření zastaveno.";

// The span point's current, in mA, as the calibration window takes it.
constexpr double kMinSpanCurrent = 1.0;
// MeasureSpan refuses a current-range reference outside these bounds, inclusive.
constexpr double kMaxSpanCurrent = 25.0;
// The span point's suggested value: within 80-100 % of the full scale.
constexpr double kSpanShare = 0.9;

// Limits SetupProblem enforces: at most 1000 readings, and interval and timeout at most 600000 ms.
// That figure is the 600 s quoted in its message.
constexpr unsigned kMaxStabilityReadings = 1000;
constexpr unsigned kMaxStabilityMs = 600000;

// Text for the record's interface field. The controller number is shown one-based (EuartController
// 0 appears as 1), and an unknown type gives "?".
std::string InterfaceDescription(const TData& d) {
    switch (d.InterfaceType) {
        case ikCom:
            return "COMx (COM" + std::to_string(d.ComPort) + ")";
        case ikIsaCard:
            return "ZK-9040 (" + IsaBaseText(d.IsaBaseAddress) + ")";
        case ikPciCard:
            return "ZK-9030";
        case ikUsbConverter:
            return "ZK-9020";
        case ikLanConverter:
            return "ZK-9010 (" + d.IpAddress + ", UDP " + std::to_string(d.UdpPort) + ")";
        case ikModbusCom:
            return "Modbus COMx (COM" + std::to_string(d.ComPort) + ")";
        case ikPciEuartCard:
            return "ZK-9050U (řadič " + std::to_string(d.EuartController + 1) + ")";
        default:
            return "?";
    }
}

}  // namespace

// Sets only the input, the range, and the range-dependent tolerance and stability band. Every
// other field keeps its RecordSetup default.
RecordSetup DefaultRecordSetup(unsigned input, unsigned rangeCode) {
    RecordSetup setup;
    setup.Input = input;
    setup.RangeCode = rangeCode;
    setup.TolerancePercent = DefaultTolerancePercent(rangeCode);
    setup.Stability.BandPercent = DefaultStabilityBandPercent(rangeCode);
    return setup;
}

// Model and version stay empty when IdentityOfText does not recognize the module name. Baud is
// stored as 0 for interfaces without a line speed.
RecordedModule RecordedModuleOf(const TData& data, const std::string& serialNumber) {
    RecordedModule module;
    module.Identification = data.ModuleName;
    if (const auto identity = IdentityOfText(data.ModuleName)) {
        module.Model = ModelText(*identity);
        module.Version = VersionText(*identity);
    }
    module.Address = data.ModuleAddress;
    module.Baud = HasLineSpeed(data.InterfaceType) ? data.BaudRate : 0;
    module.Interface = InterfaceDescription(data);
    module.SerialNumber = serialNumber;
    return module;
}

// Returns the first problem found, in check order, as Czech text; an empty string means the setup
// is usable. The negated range tests also reject NaN. TimeoutMs has only an upper bound, so 0
// passes.
std::string SetupProblem(const RecordSetup& setup) {
    if (setup.Input >= kAnalogInputCount) return "vstup musí být AIN0-AIN11";
    if (!SpanOfRange(setup.RangeCode)) return "rozsah neznám";
    if (setup.PointPercents.empty()) return "chybí zkušební body";
    for (const double percent : setup.PointPercents)
        if (!(percent >= 0 && percent <= 100)) return "zkušební body musí být 0-100 % rozsahu";
    if (!RuleUsable({setup.TolerancePercent, setup.GuardBandPercent}))
        return "tolerance musí být větší než 0 a ochranné pásmo od 0 do méně než tolerance";
    const StabilityCriterion& s = setup.Stability;
    if (s.Readings < 1 || s.Readings > kMaxStabilityReadings)
        return "ustálení: počet čtení musí být 1-" + std::to_string(kMaxStabilityReadings);
    if (!(s.BandPercent > 0 && std::isfinite(s.BandPercent)))
        return "ustálení: pásmo musí být větší než 0";
    if (s.IntervalMs < 1 || s.IntervalMs > kMaxStabilityMs || s.TimeoutMs > kMaxStabilityMs)
        return "ustálení: odstup čtení a časový limit musí být nejvýše 600 s";
    return {};
}

// A field counts as missing when it is empty or holds only spaces and tabs. Missing names are
// joined with ", ", and an empty result means all four are filled.
std::string MissingRecordFields(const RecordSetup& setup) {
    const std::pair<const std::string*, const char*> fields[] = {
        {&setup.Technician, "jméno technika"},
        {&setup.Reference.SerialNumber, "výrobní číslo etalonu"},
        {&setup.Reference.CertificateNumber, "číslo kalibračního listu etalonu"},
        {&setup.Reference.CertificateDue, "platnost kalibrace etalonu"},
    };
    std::string missing;
    for (const auto& [value, name] : fields)
        if (value->find_first_not_of(" \t") == std::string::npos)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    return missing;
}

// Formats as year-month-day, "T", hours:minutes:seconds, "Z", in UTC via gmtime_r. The 20
// characters fit in the 32-byte buffer.
std::string UtcTimeText(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An empty wallClock is replaced by std::time(nullptr), so UtcNow always has a source.
CalibrationSession::CalibrationSession(ModuleLink& link, WaitClock& clock, WallClock wallClock)
    : link_(link), clock_(clock), wallClock_(std::move(wallClock)) {
    if (!wallClock_) wallClock_ = [] { return std::time(nullptr); };
}

std::string CalibrationSession::UtcNow() const { return UtcTimeText(wallClock_()); }

// Reads the block one cell at a time, starting at CalBlockAddress. It stops at the first failed
// reply and reports that cell's address, so bytes may be left partly filled.
ServiceResult CalibrationSession::ReadConstants(CalibrationBytes& bytes) {
    const std::uint16_t start = CalBlockAddress(record_.Input, record_.RangeCode);
    for (unsigned k = 0; k < bytes.size(); ++k) {
        const auto cell = static_cast<std::uint16_t>(start + k);
        const ModuleReply reply = link_.ReadCell(cell);
        if (!reply.Ok()) return {ServiceError::NoReply, reply.Status, cell, reply.Text};
        bytes[k] = ConfigValueOf(reply.Data);
    }
    return {};
}

ServiceResult CalibrationSession::Begin(const RecordSetup& setup) {
    // Reset first, so a Begin that fails at any point leaves step_ at Idle and later steps return
    // WrongStep.
    step_ = RecordStep::Idle;
    if (const std::string problem = SetupProblem(setup); !problem.empty())
        return {ServiceError::WrongModel, 0, 0, problem};
    if (!RangeFitsInput(setup.Module.Identification, setup.Input,
                        static_cast<std::uint8_t>(setup.RangeCode)))
        return {ServiceError::WrongModel, 0, 0,
                "rozsah " + std::string(RangeFactsOf(setup.RangeCode)->Text) +
                    " nepatří ke vstupu AIN" + std::to_string(setup.Input) + " modulu " +
                    setup.Module.Model};

    CalibrationRecord record;
    record.Module = setup.Module;
    record.Input = setup.Input;
    record.RangeCode = setup.RangeCode;
    for (const double percent : setup.PointPercents)
        record.PointPercents.push_back(RecordNumber(percent));
    record.TolerancePercent = RecordNumber(setup.TolerancePercent);
    record.GuardBandPercent = RecordNumber(setup.GuardBandPercent);
    record.Stability = setup.Stability;
    record.Stability.BandPercent = RecordNumber(setup.Stability.BandPercent);
    record.Reference = setup.Reference;
    record.Technician = setup.Technician;
    record.Ambient = setup.Ambient;
    record.StartedUtc = UtcNow();
    // The first ten characters of the UTC text are the date part passed to ReferenceOverdueOn.
    record.ReferenceOverdue = ReferenceOverdueOn(setup.Reference, record.StartedUtc.substr(0, 10));
    // Replacing the whole record drops every reading from any earlier session.
    record_ = record;

    // The "before" constants are read before the range is switched. If either exchange fails,
    // step_ stays Idle.
    if (const ServiceResult read = ReadConstants(record_.ConstantsBefore); !read.Ok()) return read;
    const ServiceResult switched = WriteCellChecked(link_, AinRangeCell(record_.Input),
                                                    static_cast<std::uint8_t>(record_.RangeCode));
    if (!switched.Ok()) return switched;
    step_ = RecordStep::AsFound;
    point_ = 0;
    return {};
}

// For AdjustSpan the suggestion is kSpanShare of the range's high end, so a high of 20 gives 18.
// Other steps, or a point index past the list, give 0.
double CalibrationSession::NominalValue() const {
    const std::optional<RangeSpan> span = SpanOfRange(record_.RangeCode);
    if (!span) return 0.0;
    switch (step_) {
        case RecordStep::AsFound:
        case RecordStep::AsLeft:
            return point_ < PointCount() ? PointValue(*span, record_.PointPercents[point_]) : 0.0;
        case RecordStep::AdjustSpan:
            return kSpanShare * span->High;
        default:
            return 0.0;
    }
}

StepOutcome CalibrationSession::Failed(const ModuleReply& reply) {
    return {StepResult::ExchangeFailed, reply.Text};
}

// Waits for a stable reading, judges it against the rule and appends it to the current phase. It
// then advances the point, moves from as-found to AdjustZero, or after the last as-left point runs
// Finish.
StepOutcome CalibrationSession::MeasurePoint(double applied) {
    if (step_ != RecordStep::AsFound && step_ != RecordStep::AsLeft)
        return {StepResult::WrongStep, {}};
    if (!std::isfinite(applied)) return {StepResult::BadValue, "Přiložená hodnota není číslo."};
    const RangeSpan span = *SpanOfRange(record_.RangeCode);
    const bool current = IsCurrentRange(record_.RangeCode);
    // One value register per input: the base register plus the input number.
    const auto reg = static_cast<std::uint8_t>(regAinValue + record_.Input);
    const ReadingSource read = [&](double& value) {
        const ModuleReply reply = link_.ReadRegister(reg);
        // The module reports A in the current ranges.
        if (reply.Ok()) value = ScaledValueOf(reply.Data) * (current ? 1000.0 : 1.0);
        return reply;
    };
    const StabilityCriterion& s = record_.Stability;
    // Converts the band to range units. For example, 0.05 % of a 20 mA span is 0.01 mA.
    const double band = s.BandPercent / 100 * span.Span();
    const StabilityResult stable =
        WaitForStableReading(read, {s.Readings, band, s.IntervalMs, s.TimeoutMs}, clock_);
    const unsigned places = RangeDecimals(record_.RangeCode);
    const std::string unit(RangeUnit(record_.RangeCode));
    switch (stable.Outcome) {
        case StabilityOutcome::ExchangeFailed:
            return Failed(stable.Failure);
        case StabilityOutcome::Stopped:
            return {StepResult::Stopped, kStoppedText};
        case StabilityOutcome::Unstable:
            // Reports the timeout in seconds, the spread of the last readings, and the allowed
            // band with one more decimal place than the range normally shows.
            return {StepResult::Unstable,
                    "Hodnota se neustálila do " + DecimalText(s.TimeoutMs / 1000.0, 1, separator_) +
                        " s: posledních " + std::to_string(stable.Count) + " čtení v rozpětí " +
                        DecimalText(stable.Max - stable.Min, places, separator_) + " " + unit +
                        ", povoleno " + DecimalText(band, places + 1, separator_) + " " + unit +
                        ". Zkontroluj zapojení a etalon a změř bod znovu."};
        case StabilityOutcome::Stable:
            break;
    }
    PointReading point;
    point.Percent = record_.PointPercents[point_];
    point.Nominal = RecordNumber(PointValue(span, point.Percent));
    point.Applied = RecordNumber(applied);
    point.Mean = RecordNumber(stable.Mean);
    point.Min = RecordNumber(stable.Min);
    point.Max = RecordNumber(stable.Max);
    point.Count = stable.Count;
    // JudgePoint fills in the point's error, error percentage and pass flag from the span and the
    // record's rule.
    JudgePoint(point, span, RuleOf(record_));
    std::vector<PointReading>& points =
        step_ == RecordStep::AsFound ? record_.AsFound : record_.AsLeft;
    points.push_back(point);
    const StepOutcome taken{StepResult::Done,
                            PointResultText(point, record_.RangeCode, separator_)};
    // Not the last point yet, so the index advances and the phase continues.
    if (point_ + 1 < PointCount()) {
        ++point_;
        return taken;
    }
    if (step_ == RecordStep::AsFound) {
        step_ = RecordStep::AdjustZero;
        point_ = 0;
        return taken;
    }
    const StepOutcome finished = Finish();
    if (finished.Result != StepResult::Done) {
        // step_ and point_ are unchanged, so the same last as-left point is measured again after a
        // failed Finish.
        points.pop_back();  // the last point is measured again
        return finished;
    }
    return taken;
}

// Reached only after the last as-left point or from SkipAdjustment. On a failed read, step_ and
// ConstantsAfter keep their values.
StepOutcome CalibrationSession::Finish() {
    CalibrationBytes after{};
    if (const ServiceResult read = ReadConstants(after); !read.Ok())
        return {StepResult::ExchangeFailed, read.Text};
    record_.ConstantsAfter = after;
    record_.FinishedUtc = UtcNow();
    step_ = RecordStep::Done;
    return {StepResult::Done, {}};
}

// All points must have been measured as well as passed, so a partial as-found list never
// qualifies.
bool CalibrationSession::AsFoundPasses() const {
    return record_.AsFound.size() == PointCount() && PhasePasses(record_.AsFound);
}

bool CalibrationSession::CanSkipAdjustment() const {
    return step_ == RecordStep::AdjustZero && AsFoundPasses();
}

// Copies the as-found points as the as-left result and clears the adjustment values. If Finish
// fails, AsLeft is emptied again and step_ stays at AdjustZero for another try.
StepOutcome CalibrationSession::SkipAdjustment(const std::string& reason) {
    if (!CanSkipAdjustment()) return {StepResult::WrongStep, {}};
    record_.Adjustment = {};
    record_.Adjustment.SkipReason = reason;
    record_.AsLeft = record_.AsFound;
    const StepOutcome finished = Finish();
    if (finished.Result != StepResult::Done) record_.AsLeft.clear();
    return finished;
}

// Waits kAdjustmentSettleMs, then reads the input's uncalibrated register. When ComputeOffset
// refuses the reading, step_ stays at AdjustZero.
StepOutcome CalibrationSession::MeasureZero() {
    if (step_ != RecordStep::AdjustZero) return {StepResult::WrongStep, {}};
    clock_.SleepMs(kAdjustmentSettleMs);
    const ModuleReply reply =
        link_.ReadRegister(static_cast<std::uint8_t>(regAinUncalibratedValue + record_.Input));
    if (!reply.Ok()) return Failed(reply);
    const double zero = ScaledValueOf(reply.Data);
    const std::optional<std::int16_t> offset = ComputeOffset(zero);
    if (!offset) return {StepResult::MeasurementError, kMeasurementErrorText};
    // Clearing block_ ensures no gain fields from an earlier attempt survive into the new block.
    block_ = {};
    block_.Offset = *offset;
    record_.Adjustment.ZeroReading = RecordNumber(zero);
    step_ = RecordStep::AdjustSpan;
    return {StepResult::Done,
            "Nulový bod změřen: nekalibrovaná hodnota " + DecimalText(zero, 1, separator_) + "."};
}

// Uses the zero reading stored by MeasureZero. If no gain can be computed, the session returns to
// AdjustZero, so zero must be measured again.
StepOutcome CalibrationSession::MeasureSpan(double reference) {
    if (step_ != RecordStep::AdjustSpan) return {StepResult::WrongStep, {}};
    if (!std::isfinite(reference)) return {StepResult::BadValue, "Zadaná hodnota není číslo."};
    if (IsCurrentRange(record_.RangeCode) &&
        !(reference >= kMinSpanCurrent && reference <= kMaxSpanCurrent))
        return {StepResult::BadValue, kCurrentOutsideText};
    clock_.SleepMs(kAdjustmentSettleMs);
    const ModuleReply reply =
        link_.ReadRegister(static_cast<std::uint8_t>(regAinUncalibratedValue + record_.Input));
    if (!reply.Ok()) return Failed(reply);
    const double span = ScaledValueOf(reply.Data);
    const std::optional<GainConstants> gain =
        ComputeCalibration(record_.RangeCode, record_.Adjustment.ZeroReading, span, reference);
    if (!gain) {
        step_ = RecordStep::AdjustZero;
        return {StepResult::MeasurementError, kMeasurementErrorText};
    }
    block_.GainCode = gain->GainCode;
    block_.GainDivisor = gain->GainDivisor;
    block_.ExponentCode = gain->ExponentCode;
    // On an exchange failure step_ stays at AdjustSpan. A read-back mismatch sends the session
    // back to AdjustZero.
    const CalibrationStoreResult stored =
        StoreCalibrationBlock(link_, record_.Input, record_.RangeCode, block_);
    switch (stored.Outcome) {
        case CalibrationStoreOutcome::ExchangeFailed:
            // Still at the span point: measured and stored again.
            return {StepResult::ExchangeFailed, stored.Text};
        case CalibrationStoreOutcome::ReadBackMismatch:
            step_ = RecordStep::AdjustZero;
            return {StepResult::Mismatch, kConfigWriteErrorText};
        case CalibrationStoreOutcome::Stored:
            break;
    }
    // These fields are set only after the block is confirmed stored, and the as-left phase starts
    // at point 0.
    record_.Adjustment.Performed = true;
    record_.Adjustment.SkipReason.clear();
    record_.Adjustment.SpanReading = RecordNumber(span);
    record_.Adjustment.SpanReference = RecordNumber(reference);
    step_ = RecordStep::AsLeft;
    point_ = 0;
    return {StepResult::Done, kCalibratedText};
}

// Builds the operator prompt for the current step, using the range's decimals and unit. Idle gives
// an empty string.
std::string CalibrationSession::Instruction() const {
    const std::string& separator = separator_;
    const unsigned places = RangeDecimals(record_.RangeCode);
    const std::string unit(RangeUnit(record_.RangeCode));
    const std::string value = DecimalText(NominalValue(), places, separator) + " " + unit;
    const std::string input = "AIN" + std::to_string(record_.Input);
    switch (step_) {
        case RecordStep::AsFound:
        case RecordStep::AsLeft:
            // The point is shown one-based, so point_ 0 reads as point 1 of N.
            return std::string(step_ == RecordStep::AsFound ? "Před seřízením" : "Po seřízení") +
                   ", bod " + std::to_string(point_ + 1) + " z " + std::to_string(PointCount()) +
                   " (" + PointPercentsText({record_.PointPercents[point_]}, separator) +
                   " % rozsahu): přiveď na vstup " + input + " hodnotu " + value + " z etalonu.";
        case RecordStep::AdjustZero:
            return "Seřízení: zkratuj vstup " + input + ".";
        case RecordStep::AdjustSpan:
            return std::string("Seřízení: připoj na vstup ") + input +
                   (IsCurrentRange(record_.RangeCode) ? " proud" : " napětí") +
                   " 80-100 % rozsahu (například " + value + ").";
        case RecordStep::Done:
            return "Protokol je úplný.";
        case RecordStep::Idle:
            break;
    }
    return {};
}

}  // namespace zk
