/*
 * Renders a calibration record as a Czech calibration certificate in PDF, on as many A4 pages as
 * the content needs, and writes it to a file. WriteCalibrationCertificate makes sure a Qt
 * application exists and paints through a QPdfWriter into an in-memory buffer. It then stores the
 * bytes with WriteFileAtomically. Draw lays out the sections top to bottom through Sheet, which
 * keeps the current height in device pixels and starts a new page when a block would not fit.
 * ErrorPlot draws the error chart into space that Draw reserves beside the verdict. Any failure
 * comes back as a Czech message in `error`.
 */
#include "certificate/CalibrationCertificate.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "platform/AtomicFileReplace.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"

namespace zk {
namespace {

// Used both for the writer's resolution and for Mm, so painter coordinates are device pixels. The
// two uses must stay equal.
constexpr int kDpi = 300;
// Decimal comma, passed to every number formatter in this file.
constexpr const char* kSeparator = ",";
constexpr const char* kFontFamily = "DejaVu Sans";

// 25.4 mm per inch: Mm(25.4) = 300 px, and Mm(15) ≈ 177.2 px.
double Mm(double mm) { return mm * kDpi / 25.4; }

// Every string taken from the record goes through PrintableText before it reaches the painter.
QString Q(const std::string& text) { return QString::fromStdString(PrintableText(text)); }

// A page being filled from the top; a block that does not fit starts a new
// page. Blocks are drawn at the current height and say how tall they were;
// Advance moves on.
class Sheet {
public:
    // Width and height are those of the painter's viewport, the drawable area inside the page
    // margins. y_ counts down from its top.
    Sheet(QPdfWriter& writer, QPainter& painter)
        : writer_(writer),
          painter_(painter),
          width_(painter.viewport().width()),
          height_(painter.viewport().height()) {}

    double Width() const { return width_; }
    double Y() const { return y_; }
    void Advance(double height) { y_ += height; }
    void Skip(double mm) { y_ += Mm(mm); }
    // Breaks only when the block would cross the bottom. For example, on a 3154 px page with y_ at
    // 3000, Need(Mm(25) ≈ 295) starts a new page at 0.
    void Need(double height) {
        if (y_ + height <= height_) return;
        writer_.newPage();
        y_ = 0;
    }
    QPainter& Painter() { return painter_; }

    QFont Font(double points, bool bold = false) const {
        QFont font(kFontFamily);
        font.setPointSizeF(points);
        font.setBold(bold);
        // No ligatures: the text read back from the file (copied, searched)
        // is the text written, "fi" and "ff" in a hash included.
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    // Text wrapped within [x, x + width) at the current height; its height.
    double Text(double x, double width, const QString& text, double points, bool bold = false,
                int align = Qt::AlignLeft) {
        painter_.setFont(Font(points, bold));
        const QRectF box(x, y_, width, height_);
        const int flags = align | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF used = painter_.boundingRect(box, flags, text);
        painter_.drawText(box, flags, text);
        return used.height();
    }

    void Line(double points, const QString& text, bool bold = false) {
        // Reserves two lines of this font before drawing, so a line is not started at the very
        // bottom of the page. It then advances by the real wrapped height.
        Need(QFontMetricsF(Font(points, bold), &writer_).height() * 2);
        y_ += Text(0, width_, text, points, bold);
    }

    // A heading with a rule under it; its height.
    double Heading(double x, double width, const QString& text) {
        // The rule lies 0.4 mm below the text. The returned height adds 1.4 mm, so content placed
        // after it clears the rule by 1 mm. y_ does not move, which lets two headings sit side by
        // side.
        const double h = Text(x, width, text, 10, true);
        painter_.setPen(QPen(Qt::black, Mm(0.2)));
        painter_.drawLine(QPointF(x, y_ + h + Mm(0.4)), QPointF(x + width, y_ + h + Mm(0.4)));
        return h + Mm(1.4);
    }
    // A heading over the page's width, kept on one page with `following`.
    void Heading(const QString& text, double following) {
        // Reserving 8 mm plus `following` keeps the heading on the same page as the block it
        // introduces.
        Skip(2.5);
        Need(Mm(8) + following);
        y_ += Heading(0, width_, text);
    }

    // "Label: value" rows in [x, x + width) from `top`; their height.
    double Fields(double x, double width, double top,
                  const std::vector<std::pair<QString, QString>>& fields) {
        // y_ is moved to `top` only while drawing and then restored, so two columns can start at
        // the same height. Each row is as tall as the taller of its label and value, plus 0.3 mm.
        const double keep = y_;
        y_ = top;
        // For a half-page column of 87 mm: min(36 mm, 34.8 mm) gives a 34.8 mm label.
        const double labelWidth = std::min(Mm(36), width * 0.4);
        for (const auto& [label, value] : fields) {
            const double a = Text(x, labelWidth, label, 8.5);
            const double b = Text(x + labelWidth, width - labelWidth, value, 8.5, true);
            y_ += std::max(a, b) + Mm(0.3);
        }
        const double height = y_ - top;
        y_ = keep;
        return height;
    }
    void Fields(const std::vector<std::pair<QString, QString>>& fields) {
        // Full-width rows from the current height, advancing past them. No page break is checked
        // here.
        y_ += Fields(0, width_, y_, fields);
    }

    // 7 mm header plus 4.4 mm per row; 5 rows take 7 + 22 = 29 mm.
    static double TableHeight(std::size_t rows) { return Mm(7) + Mm(4.4) * double(rows); }

    void Table(const std::vector<QString>& titles, const std::vector<double>& widthsMm,
               const std::vector<std::vector<QString>>& rows) {
        const auto drawRow = [&](const std::vector<QString>& cells, bool bold, double height) {
            double x = 0;
            painter_.setPen(QPen(Qt::black, Mm(0.15)));
            // Widths are looked up by cell index, so each row has one width per cell. The first
            // column is left-aligned and the rest right-aligned.
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const double w = Mm(widthsMm[c]);
                painter_.drawRect(QRectF(x, y_, w, height));
                painter_.setFont(Font(bold ? 7 : 7.5, bold));
                painter_.drawText(
                    QRectF(x + Mm(0.8), y_, w - Mm(1.6), height),
                    (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextWordWrap,
                    cells[c]);
                x += w;
            }
            y_ += height;
        };
        // The header row does not call Need. It relies on the preceding Heading having reserved
        // space. Each data row checks on its own, so a long table continues on the next page
        // without a repeated header.
        drawRow(titles, true, Mm(7));
        for (const std::vector<QString>& row : rows) {
            Need(Mm(4.4));
            drawRow(row, false, Mm(4.4));
        }
    }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    double width_;
    double height_;
    double y_ = 0;
};

QString Value(double value, unsigned places) {
    // Rounds to `places` decimals with the comma separator.
    return QString::fromStdString(DecimalText(value, places, kSeparator));
}

QString RangeName(unsigned rangeCode) {
    const RangeFacts* range = RangeFactsOf(rangeCode);
    // An unknown range code prints as "?".
    return range != nullptr ? QString::fromUtf8(range->Text.data(), int(range->Text.size()))
                            : QString("?");
}

std::vector<std::vector<QString>> PointRows(const std::vector<PointReading>& points,
                                            unsigned places) {
    std::vector<std::vector<QString>> rows;
    for (const PointReading& p : points)
        rows.push_back({QString::fromStdString(PointPercentsText({p.Percent}, kSeparator)),
                        Value(p.Nominal, places), Value(p.Applied, places),
                        Value(p.Mean, places + 1), Value(p.Min, places), Value(p.Max, places),
                        QString::number(p.Count), Value(p.Error, places + 1),
                        Value(p.ErrorPercent, 3), QString(PassText(p.Pass))});
    return rows;
}

QString ConstantsText(const CalibrationBytes& bytes) {
    const CalibrationBlock block = DecodeCalibrationBlock(bytes);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Uppercase hex bytes separated by spaces, followed by the decoded offset and gain.
    for (const std::uint8_t byte : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    // Gain is GainCode / GainDivisor, or 0 when the divisor is 0. For example, 5000 / 4096 prints
    // as "1,2207".
    const double gain = block.GainDivisor != 0 ? double(block.GainCode) / block.GainDivisor : 0.0;
    return QString::fromStdString(hex + "  (offset " + std::to_string(block.Offset) +
                                  ", zesílení " + DecimalText(gain, 4, kSeparator) + ")");
}

// Errors in % of the span over the test points, as found and as left, with
// the tolerance (and the acceptance limit of a guard band) either side, in
// [0, width) from the current height.
void ErrorPlot(Sheet& sheet, const CalibrationRecord& record, double width, double height) {
    QPainter& p = sheet.Painter();
    // 16 mm on the left holds the level labels. The 16 mm taken off the height leaves room below
    // for the percent labels, the axis caption and the legend.
    const double left = Mm(16), top = sheet.Y() + Mm(1);
    const double w = width - left - Mm(2), h = height - Mm(16);

    double limit = record.TolerancePercent;
    for (const auto* points : {&record.AsFound, &record.AsLeft})
        for (const PointReading& point : *points)
            limit = std::max(limit, std::fabs(point.ErrorPercent));
    // The axis spans ±limit: the largest of the tolerance and every |error|, plus 15 % headroom. A
    // tolerance of 0.1 with a worst error of 0.2 gives ±0.23.
    limit *= 1.15;
    const auto x = [&](double percent) { return left + w * percent / 100; };
    // Zero error lies at mid-height. +limit maps to `top` and -limit to the bottom edge.
    const auto y = [&](double errorPercent) { return top + h / 2 - h / 2 * errorPercent / limit; };

    p.setPen(QPen(Qt::black, Mm(0.2)));
    p.drawRect(QRectF(left, top, w, h));
    p.setFont(sheet.Font(6.5));
    for (const double percent : {0.0, 25.0, 50.0, 75.0, 100.0}) {
        p.setPen(QPen(QColor(200, 200, 200), Mm(0.1)));
        p.drawLine(QPointF(x(percent), top), QPointF(x(percent), top + h));
        p.setPen(Qt::black);
        p.drawText(QRectF(x(percent) - Mm(8), top + h + Mm(0.5), Mm(16), Mm(4)), Qt::AlignHCenter,
                   QString::number(percent) + " %");
    }
    // Zero and the tolerance first; a label that would overlap one drawn is left out.
    std::vector<double> labelled;
    for (const double level :
         {0.0, record.TolerancePercent, -record.TolerancePercent, limit, -limit}) {
        if (std::any_of(labelled.begin(), labelled.end(),
                        [&](double at) { return std::fabs(at - y(level)) < Mm(3); }))
            continue;
        labelled.push_back(y(level));
        p.drawText(QRectF(0, y(level) - Mm(2), left - Mm(1.5), Mm(4)),
                   Qt::AlignRight | Qt::AlignVCenter, Value(level, 3));
    }
    p.drawText(QRectF(left, top + h + Mm(4), w, Mm(4)), Qt::AlignHCenter,
               "zkušební bod [% rozsahu]; chyba [% rozsahu]");

    p.setPen(QPen(Qt::black, Mm(0.1)));
    p.drawLine(QPointF(left, y(0)), QPointF(left + w, y(0)));
    const QColor limitColour(160, 0, 0);
    p.setPen(QPen(limitColour, Mm(0.3), Qt::DashLine));
    for (const double level : {-record.TolerancePercent, record.TolerancePercent})
        p.drawLine(QPointF(left, y(level)), QPointF(left + w, y(level)));
    if (record.GuardBandPercent > 0) {
        // The dotted acceptance lines appear only with a guard band. Their level comes from the
        // record's decision rule.
        const double acceptance = RuleOf(record).AcceptancePercent();
        p.setPen(QPen(limitColour, Mm(0.2), Qt::DotLine));
        for (const double level : {-acceptance, acceptance})
            p.drawLine(QPointF(left, y(level)), QPointF(left + w, y(level)));
    }

    const auto series = [&](const std::vector<PointReading>& points, const QColor& colour,
                            bool square) {
        // Sorting a copy by test point joins the points left to right whatever order the record
        // holds them in.
        std::vector<PointReading> sorted = points;
        std::sort(sorted.begin(), sorted.end(), [](const PointReading& a, const PointReading& b) {
            return a.Percent < b.Percent;
        });
        p.setPen(QPen(colour, Mm(0.35)));
        for (std::size_t i = 1; i < sorted.size(); ++i)
            p.drawLine(QPointF(x(sorted[i - 1].Percent), y(sorted[i - 1].ErrorPercent)),
                       QPointF(x(sorted[i].Percent), y(sorted[i].ErrorPercent)));
        p.setBrush(colour);
        for (const PointReading& point : sorted) {
            const QRectF mark(x(point.Percent) - Mm(0.9), y(point.ErrorPercent) - Mm(0.9), Mm(1.8),
                              Mm(1.8));
            // As found is drawn with circles and as left with squares, as the two calls below
            // choose.
            square ? p.drawRect(mark) : p.drawEllipse(mark);
        }
        // The painter is shared with the rest of the sheet. Clearing the brush keeps later shapes
        // unfilled.
        p.setBrush(Qt::NoBrush);
    };
    const QColor found(200, 90, 0), leftColour(0, 70, 170);
    series(record.AsFound, found, false);
    series(record.AsLeft, leftColour, true);

    // The legend under the axis.
    const double ly = top + h + Mm(9.5);
    const auto legend = [&](double at, const QColor& colour, const QString& text,
                            Qt::PenStyle style) {
        p.setPen(QPen(colour, Mm(0.35), style));
        p.drawLine(QPointF(left + at, ly), QPointF(left + at + Mm(6), ly));
        p.setPen(Qt::black);
        p.setFont(sheet.Font(6.5));
        p.drawText(QRectF(left + at + Mm(7.5), ly - Mm(2), Mm(30), Mm(4)),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    legend(0, found, "před seřízením", Qt::SolidLine);
    legend(Mm(30), leftColour, "po seřízení", Qt::SolidLine);
    legend(Mm(57), limitColour, "tolerance", Qt::DashLine);
    if (record.GuardBandPercent > 0) legend(Mm(80), limitColour, "mez přijetí", Qt::DotLine);
}

void Draw(Sheet& sheet, const CalibrationRecord& r, const std::string& hash) {
    // An unknown range code gives a default span instead of stopping the certificate.
    const RangeSpan span = SpanOfRange(r.RangeCode).value_or(RangeSpan{});
    const unsigned places = RangeDecimals(r.RangeCode);
    const QString unit = QString::fromStdString(std::string(RangeUnit(r.RangeCode)));
    const bool pass = RecordPasses(r);

    sheet.Line(15, "PROTOKOL O KALIBRACI", true);
    sheet.Line(9.5, "analogového vstupu AIN" + QString::number(r.Input) + " modulu " +
                        Q(r.Module.Model.empty() ? "?" : r.Module.Model) + ", rozsah " +
                        RangeName(r.RangeCode));
    sheet.Skip(2);

    // The module and the reference side by side.
    const double gap = Mm(6), half = (sheet.Width() - gap) / 2;
    const QString due = Q(CzechDateText(r.Reference.CertificateDue));
    const std::vector<std::pair<QString, QString>> module{
        {"Model, verze", Q(r.Module.Model + "  v." + r.Module.Version)},
        {"Identifikace", Q(r.Module.Identification)},
        {"Výrobní číslo", r.Module.SerialNumber.empty() ? "neuvedeno" : Q(r.Module.SerialNumber)},
        {"Adresa, rozhraní",
         QString::number(r.Module.Address) + ", " + Q(r.Module.Interface) +
             (r.Module.Baud != 0 ? ", " + QString::number(r.Module.Baud) + " Bd" : "")},
        {"Vstup a rozsah", "AIN" + QString::number(r.Input) + ", " + RangeName(r.RangeCode) + " (" +
                               Value(span.Low, places) + " až " + Value(span.High, places) + " " +
                               unit + ", rozpětí " + Value(span.Span(), places) + " " + unit + ")"},
    };
    const std::vector<std::pair<QString, QString>> reference{
        {"Výrobce, typ", Q(r.Reference.Maker + " " + r.Reference.Model)},
        {"Výrobní číslo", Q(r.Reference.SerialNumber)},
        {"Kalibrační list", Q(r.Reference.CertificateNumber)},
        {"Platnost do", due},
        {"Nejistota", r.Reference.Uncertainty.empty() ? "neuvedena" : Q(r.Reference.Uncertainty)},
    };
    // Both headings are drawn at the same height without moving y_, so the taller one sets where
    // the fields start. The sheet then advances past the taller of the two field columns.
    const double headingHeight = std::max(sheet.Heading(0, half, "Kalibrovaný modul"),
                                          sheet.Heading(half + gap, half, "Etalon"));
    const double fieldsTop = sheet.Y() + headingHeight;
    sheet.Advance(headingHeight + std::max(sheet.Fields(0, half, fieldsTop, module),
                                           sheet.Fields(half + gap, half, fieldsTop, reference)));
    if (r.ReferenceOverdue) {
        sheet.Skip(1);
        // The warning is drawn in red, and the pen is reset to black right after so later text is
        // not coloured.
        sheet.Painter().setPen(QColor(160, 0, 0));
        sheet.Advance(sheet.Text(0, sheet.Width(),
                                 "PLATNOST KALIBRACE ETALONU SKONČILA " + due +
                                     " (kalibrační list " + Q(r.Reference.CertificateNumber) + ").",
                                 8.5, true));
        sheet.Painter().setPen(Qt::black);
    }

    const std::vector<std::pair<QString, QString>> course{
        {"Zahájena, ukončena",
         Q(UtcDisplayText(r.StartedUtc) + ", " + UtcDisplayText(r.FinishedUtc))},
        {"Kalibroval", Q(r.Technician)},
        {"Okolní podmínky", r.Ambient.empty() ? "neuvedeny" : Q(r.Ambient)},
        {"Ustálení", QString::number(r.Stability.Readings) + " čtení po " +
                         QString::number(r.Stability.IntervalMs) + " ms v pásmu " +
                         Value(r.Stability.BandPercent, 3) + " % rozsahu, nejdéle " +
                         Value(r.Stability.TimeoutMs / 1000.0, 1) +
                         " s; hodnota bodu je průměr těchto čtení"},
        {"Pravidlo rozhodování", QString::fromStdString(DecisionRuleText(r, kSeparator))},
    };
    sheet.Heading("Průběh kalibrace", Mm(25));
    sheet.Fields(course);

    const std::vector<QString> titles{"Bod [%]",
                                      "Jmenovitá [" + unit + "]",
                                      "Přiložená [" + unit + "]",
                                      "Průměr [" + unit + "]",
                                      "Min [" + unit + "]",
                                      "Max [" + unit + "]",
                                      "n",
                                      "Chyba [" + unit + "]",
                                      "Chyba [% rozsahu]",
                                      "Výsledek"};
    const std::vector<double> widths{13, 19, 19, 19, 17, 17, 8, 19, 20, 22};
    // The heading reserves the whole table height. A table that fits on one page therefore moves
    // whole to a new page instead of splitting, and only a longer table breaks row by row.
    sheet.Heading("Stav před seřízením (as found): " + QString(PassText(PhasePasses(r.AsFound))),
                  Sheet::TableHeight(r.AsFound.size()));
    sheet.Table(titles, widths, PointRows(r.AsFound, places));

    sheet.Heading("Seřízení", Mm(14));
    if (r.Adjustment.Performed) {
        sheet.Fields({{"Provedeno", "dvoubodová kalibrace: nulový bod " +
                                        Value(r.Adjustment.ZeroReading, 1) + ", bod rozpětí " +
                                        Value(r.Adjustment.SpanReading, 1) + " při " +
                                        Value(r.Adjustment.SpanReference, places) + " " + unit +
                                        " (nekalibrované hodnoty)"}});
    } else {
        sheet.Fields({{"Neprovedeno", r.Adjustment.SkipReason.empty()
                                          ? QString("stav po seřízení je stav před seřízením")
                                          : Q(r.Adjustment.SkipReason)}});
    }
    sheet.Fields({{"Konstanty před, po",
                   ConstantsText(r.ConstantsBefore) + ";  " + ConstantsText(r.ConstantsAfter)}});

    sheet.Heading("Stav po seřízení (as left): " + QString(PassText(PhasePasses(r.AsLeft))),
                  Sheet::TableHeight(r.AsLeft.size()));
    sheet.Table(titles, widths, PointRows(r.AsLeft, places));

    // The plot, and the decision beside it.
    const double plotHeight = Mm(50), plotWidth = sheet.Width() * 0.6;
    sheet.Heading("Chyba v zkušebních bodech a výsledek", plotHeight);
    // ErrorPlot does not move y_. The verdict text advances it from the plot's top instead.
    const double top = sheet.Y();
    ErrorPlot(sheet, r, plotWidth, plotHeight);
    const double x = plotWidth + Mm(6), w = sheet.Width() - x;
    sheet.Skip(2);
    sheet.Advance(sheet.Text(x, w, pass ? "VYHOVUJE" : "NEVYHOVUJE", 16, true) + Mm(2));
    sheet.Advance(sheet.Text(x, w,
                             "Vstup po kalibraci " + QString(pass ? "vyhovuje" : "nevyhovuje") +
                                 " toleranci podle uvedeného pravidla rozhodování.",
                             8.5));
    sheet.Advance(Mm(1.5));
    sheet.Advance(sheet.Text(x, w,
                             "Před seřízením " + QString(PassText(PhasePasses(r.AsFound))) +
                                 ", po seřízení " + PassText(PhasePasses(r.AsLeft)) + ".",
                             8.5));
    if (r.ReferenceOverdue) {
        sheet.Advance(Mm(1.5));
        sheet.Advance(sheet.Text(x, w, "Platnost kalibrace etalonu skončila.", 8.5, true));
    }
    // When the verdict text ends above the plot's bottom, this moves y_ down to it, so the page
    // continues below whichever is taller.
    sheet.Advance(std::max(0.0, top + plotHeight - sheet.Y()));

    sheet.Skip(10);
    sheet.Line(9, "Kalibroval: " + Q(r.Technician) +
                      "          Podpis: ______________________          Datum: ______________");
    sheet.Skip(3);
    // The hash ties this certificate to the JSON record it was made from.
    sheet.Line(6.5, "SHA-256 záznamu: " + QString::fromStdString(hash));
    sheet.Line(6.5,
               "Vystaveno programem zksetup ze záznamu kalibrace (JSON); úplná data obsahuje "
               "záznam s tímto kontrolním součtem.");
}

}  // namespace

bool WriteCalibrationCertificate(const CalibrationRecord& record, const std::string& recordHash,
                                 const std::string& path, bool replace, std::string& error) {
    // The painter needs a Qt application for its fonts; a program without one
    // gets one without a display, for this drawing only. The application takes
    // its options out of the arguments: they are set anew for each one.
    static char name[] = "zksetup", option[] = "-platform", platform[] = "offscreen";
    int argc = 3;
    char* argv[] = {name, option, platform, nullptr};
    // Declared before the buffer and writer, so the temporary application is destroyed last, after
    // all painting is done. An application that already exists is used as it is.
    std::unique_ptr<QGuiApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QGuiApplication>(argc, argv);

    // The PDF is built in memory, so the file at `path` is touched only once the drawing has
    // succeeded.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this block, so the PDF is finished in the buffer before
        // its bytes are taken below.
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        // 210 − 2 × 15 = 180 mm of usable width; the table columns take 173 mm of it.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle("Protokol o kalibraci AIN" + QString::number(record.Input));
        writer.setCreator("zksetup");
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Nothing has been written to `path` at this point.
            error = "Protokol PDF nelze vykreslit.";
            return false;
        }
        Sheet sheet(writer, painter);
        Draw(sheet, record, recordHash);
        painter.end();
    }
    const QByteArray& bytes = buffer.data();
    // Returns 0 on success, otherwise an error number that SystemErrorText turns into the message.
    // `replace` chooses whether an existing file at `path` may be replaced.
    const int failure = zkplatform::WriteFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        replace ? zkplatform::ExistingName::Replace : zkplatform::ExistingName::Keep);
    if (failure != 0) {
        error = "Protokol PDF nelze uložit do " + PrintableText(path) + ": " +
                SystemErrorText(failure) + ".";
        return false;
    }
    return true;
}

}  // namespace zk
