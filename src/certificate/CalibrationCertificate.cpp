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

#include "AtomicFileReplace.h"
#include "core/PrintableText.h"
#include "core/SystemErrorText.h"
#include "protocol/RangeCode.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationHistory.h"

namespace zk {
namespace {

constexpr int kDpi = 300;
constexpr const char* kSeparator = ",";
constexpr const char* kFontFamily = "DejaVu Sans";

double Mm(double mm) { return mm * kDpi / 25.4; }

QString Q(const std::string& text) { return QString::fromStdString(PrintableText(text)); }

// A page being filled from the top; a block that does not fit starts a new page.
class Sheet {
public:
    Sheet(QPdfWriter& writer, QPainter& painter)
        : writer_(writer),
          painter_(painter),
          width_(painter.viewport().width()),
          height_(painter.viewport().height()) {}

    double Width() const { return width_; }
    double Y() const { return y_; }
    void Skip(double mm) { y_ += Mm(mm); }
    void Need(double height) {
        if (y_ + height <= height_ - Mm(12)) return;
        writer_.newPage();
        y_ = 0;
    }

    QFont Font(double points, bool bold = false) const {
        QFont font(kFontFamily);
        font.setPointSizeF(points);
        font.setBold(bold);
        // No ligatures: the text read back from the file (copied, searched)
        // is the text written, "fi" and "ff" in a hash included.
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    // A line of text at x (device units); returns its height.
    double Text(double x, const QString& text, double points, bool bold = false, double width = -1,
                int align = Qt::AlignLeft) {
        const QFont font = Font(points, bold);
        painter_.setFont(font);
        const QFontMetricsF metrics(font, &writer_);
        const double w = width < 0 ? width_ - x : width;
        const QRectF box(x, y_, w, 10 * metrics.height());
        const QRectF used =
            painter_.boundingRect(box, align | Qt::AlignTop | Qt::TextWordWrap, text);
        painter_.drawText(box, align | Qt::AlignTop | Qt::TextWordWrap, text);
        return used.height();
    }

    void Line(double points, const QString& text, bool bold = false) {
        const QFont font = Font(points, bold);
        const QFontMetricsF metrics(font, &writer_);
        Need(metrics.height() * 2);
        y_ += Text(0, text, points, bold);
    }

    void Heading(const QString& text) {
        Skip(3);
        Need(Mm(20));
        y_ += Text(0, text, 11, true);
        painter_.setPen(QPen(Qt::black, Mm(0.2)));
        painter_.drawLine(QPointF(0, y_ + Mm(0.5)), QPointF(width_, y_ + Mm(0.5)));
        y_ += Mm(1.5);
    }

    // "Label: value" pairs in two columns.
    void Fields(const std::vector<std::pair<QString, QString>>& fields) {
        const double labelWidth = Mm(42);
        for (const auto& [label, value] : fields) {
            Need(Mm(6));
            const double a = Text(0, label, 9, false, labelWidth);
            const double b = Text(labelWidth, value, 9, true, width_ - labelWidth);
            y_ += std::max(a, b) + Mm(0.6);
        }
    }

    void Table(const std::vector<QString>& titles, const std::vector<double>& widthsMm,
               const std::vector<std::vector<QString>>& rows) {
        const double rowHeight = Mm(5);
        Need(rowHeight * 3);
        const auto drawRow = [&](const std::vector<QString>& cells, bool bold, double height) {
            double x = 0;
            painter_.setPen(QPen(Qt::black, Mm(0.15)));
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const double w = Mm(widthsMm[c]);
                painter_.drawRect(QRectF(x, y_, w, height));
                painter_.setFont(Font(bold ? 7.5 : 8, bold));
                painter_.drawText(
                    QRectF(x + Mm(0.8), y_, w - Mm(1.6), height),
                    (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextWordWrap,
                    cells[c]);
                x += w;
            }
            y_ += height;
        };
        drawRow(titles, true, Mm(9));
        for (const std::vector<QString>& row : rows) {
            Need(rowHeight);
            drawRow(row, false, rowHeight);
        }
    }

    QPainter& Painter() { return painter_; }
    void Advance(double height) { y_ += height; }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    double width_;
    double height_;
    double y_ = 0;
};

QString Value(double value, unsigned places) {
    return QString::fromStdString(DecimalText(value, places, kSeparator));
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
    for (const std::uint8_t byte : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    const double gain = block.GainDivisor != 0 ? double(block.GainCode) / block.GainDivisor : 0.0;
    return QString::fromStdString(hex + "  (offset " + std::to_string(block.Offset) +
                                  ", zesílení " + DecimalText(gain, 4, kSeparator) + ")");
}

// Errors in % of the span over the test points, as found and as left, with
// the tolerance (and the acceptance limit of a guard band) either side.
void ErrorPlot(Sheet& sheet, const CalibrationRecord& record) {
    const double height = Mm(58);
    sheet.Need(height + Mm(4));
    QPainter& p = sheet.Painter();
    const double left = Mm(20), top = sheet.Y() + Mm(2);
    const double w = sheet.Width() - left - Mm(42), h = height - Mm(12);

    double limit = record.TolerancePercent;
    for (const auto* points : {&record.AsFound, &record.AsLeft})
        for (const PointReading& point : *points)
            limit = std::max(limit, std::fabs(point.ErrorPercent));
    limit *= 1.15;
    const auto x = [&](double percent) { return left + w * percent / 100; };
    const auto y = [&](double errorPercent) { return top + h / 2 - h / 2 * errorPercent / limit; };

    p.setPen(QPen(Qt::black, Mm(0.2)));
    p.drawRect(QRectF(left, top, w, h));
    p.setFont(sheet.Font(7));
    for (const double percent : {0.0, 25.0, 50.0, 75.0, 100.0}) {
        p.setPen(QPen(QColor(200, 200, 200), Mm(0.1)));
        p.drawLine(QPointF(x(percent), top), QPointF(x(percent), top + h));
        p.setPen(Qt::black);
        p.drawText(QRectF(x(percent) - Mm(8), top + h + Mm(0.5), Mm(16), Mm(4)), Qt::AlignHCenter,
                   QString::number(percent) + " %");
    }
    for (const double level :
         {-limit, -record.TolerancePercent, 0.0, record.TolerancePercent, limit}) {
        p.drawText(QRectF(0, y(level) - Mm(2), left - Mm(1.5), Mm(4)),
                   Qt::AlignRight | Qt::AlignVCenter, Value(level, 3));
    }
    p.drawText(QRectF(left, top + h + Mm(4.5), w, Mm(4)), Qt::AlignHCenter,
               "zkušební bod [% rozsahu]");
    p.save();
    p.translate(Mm(2), top + h / 2);
    p.rotate(-90);
    p.drawText(QRectF(-h / 2, -Mm(2), h, Mm(4)), Qt::AlignHCenter, "chyba [% rozsahu]");
    p.restore();

    p.setPen(QPen(Qt::black, Mm(0.1)));
    p.drawLine(QPointF(left, y(0)), QPointF(left + w, y(0)));
    p.setPen(QPen(QColor(160, 0, 0), Mm(0.3), Qt::DashLine));
    for (const double level : {-record.TolerancePercent, record.TolerancePercent})
        p.drawLine(QPointF(left, y(level)), QPointF(left + w, y(level)));
    if (record.GuardBandPercent > 0) {
        const double acceptance = RuleOf(record).AcceptancePercent();
        p.setPen(QPen(QColor(160, 0, 0), Mm(0.2), Qt::DotLine));
        for (const double level : {-acceptance, acceptance})
            p.drawLine(QPointF(left, y(level)), QPointF(left + w, y(level)));
    }

    const auto series = [&](const std::vector<PointReading>& points, const QColor& colour,
                            bool square) {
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
            const QRectF mark(x(point.Percent) - Mm(1), y(point.ErrorPercent) - Mm(1), Mm(2),
                              Mm(2));
            square ? p.drawRect(mark) : p.drawEllipse(mark);
        }
        p.setBrush(Qt::NoBrush);
    };
    const QColor found(200, 90, 0), leftColour(0, 70, 170);
    series(record.AsFound, found, false);
    series(record.AsLeft, leftColour, true);

    // Legend on the right.
    const double lx = left + w + Mm(4);
    const auto legend = [&](double row, const QColor& colour, const QString& text,
                            Qt::PenStyle style) {
        p.setPen(QPen(colour, Mm(0.35), style));
        p.drawLine(QPointF(lx, top + Mm(4 + 6 * row)), QPointF(lx + Mm(7), top + Mm(4 + 6 * row)));
        p.setPen(Qt::black);
        p.setFont(sheet.Font(7));
        p.drawText(QRectF(lx + Mm(9), top + Mm(2 + 6 * row), Mm(30), Mm(5)), Qt::AlignLeft, text);
    };
    legend(0, found, "před seřízením", Qt::SolidLine);
    legend(1, leftColour, "po seřízení", Qt::SolidLine);
    legend(2, QColor(160, 0, 0), "tolerance", Qt::DashLine);
    if (record.GuardBandPercent > 0) legend(3, QColor(160, 0, 0), "mez přijetí", Qt::DotLine);
    sheet.Advance(height + Mm(2));
}

void Draw(Sheet& sheet, const CalibrationRecord& r, const std::string& hash) {
    const RangeFacts* range = RangeFactsOf(r.RangeCode);
    const RangeSpan span = SpanOfRange(r.RangeCode).value_or(RangeSpan{});
    const unsigned places = RangeDecimals(r.RangeCode);
    const QString unit = QString::fromStdString(std::string(RangeUnit(r.RangeCode)));
    const bool pass = RecordPasses(r);

    sheet.Line(16, "PROTOKOL O KALIBRACI", true);
    sheet.Line(10, "analogového vstupu AIN" + QString::number(r.Input) + " modulu " +
                       Q(r.Module.Model.empty() ? "?" : r.Module.Model) + ", rozsah " +
                       (range != nullptr ? QString::fromUtf8(range->text.data(),
                                                             static_cast<int>(range->text.size()))
                                         : QString("?")));

    sheet.Heading("Kalibrovaný modul");
    sheet.Fields({
        {"Model, verze", Q(r.Module.Model + "  v." + r.Module.Version)},
        {"Identifikace", Q(r.Module.Identification)},
        {"Výrobní číslo", r.Module.SerialNumber.empty() ? "neuvedeno" : Q(r.Module.SerialNumber)},
        {"Adresa, rozhraní",
         QString::number(r.Module.Address) + ", " + Q(r.Module.Interface) +
             (r.Module.Baud != 0 ? ", " + QString::number(r.Module.Baud) + " Bd" : "")},
        {"Vstup a rozsah",
         "AIN" + QString::number(r.Input) + ", " +
             (range != nullptr ? QString::fromUtf8(range->text.data(), int(range->text.size()))
                               : QString("?")) +
             " (" + Value(span.Low, places) + " až " + Value(span.High, places) + " " + unit +
             ", rozpětí " + Value(span.Span(), places) + " " + unit + ")"},
    });

    sheet.Heading("Etalon");
    QString due = Q(CzechDateText(r.Reference.CertificateDue));
    if (r.ReferenceOverdue) due += "  – PLATNOST KALIBRACE ETALONU SKONČILA";
    sheet.Fields({
        {"Výrobce, typ", Q(r.Reference.Maker + " " + r.Reference.Model)},
        {"Výrobní číslo", Q(r.Reference.SerialNumber)},
        {"Kalibrační list", Q(r.Reference.CertificateNumber)},
        {"Platnost do", due},
        {"Nejistota", Q(r.Reference.Uncertainty)},
    });

    sheet.Heading("Průběh kalibrace");
    sheet.Fields({
        {"Zahájena, ukončena",
         Q(UtcDisplayText(r.StartedUtc) + ", " + UtcDisplayText(r.FinishedUtc))},
        {"Kalibroval", Q(r.Technician)},
        {"Okolní podmínky", r.Ambient.empty() ? "neuvedeny" : Q(r.Ambient)},
        {"Ustálení", QString::number(r.Stability.Readings) + " čtení po " +
                         QString::number(r.Stability.IntervalMs) + " ms v pásmu " +
                         Value(r.Stability.BandPercent, 3) + " % rozsahu, nejdéle " +
                         Value(r.Stability.TimeoutMs / 1000.0, 1) + " s; hodnota je průměr"},
        {"Pravidlo rozhodování", QString::fromStdString(DecisionRuleText(r, kSeparator))},
    });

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
    sheet.Heading("Stav před seřízením (as found): " + QString(PassText(PhasePasses(r.AsFound))));
    sheet.Table(titles, widths, PointRows(r.AsFound, places));

    sheet.Heading("Seřízení");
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
    sheet.Fields({{"Konstanty před", ConstantsText(r.ConstantsBefore)},
                  {"Konstanty po", ConstantsText(r.ConstantsAfter)}});

    sheet.Heading("Stav po seřízení (as left): " + QString(PassText(PhasePasses(r.AsLeft))));
    sheet.Table(titles, widths, PointRows(r.AsLeft, places));

    sheet.Heading("Chyba v zkušebních bodech");
    ErrorPlot(sheet, r);

    sheet.Heading("Výsledek");
    sheet.Need(Mm(40));
    sheet.Line(14, pass ? "VYHOVUJE" : "NEVYHOVUJE", true);
    sheet.Line(9, "Vstup po kalibraci " + QString(pass ? "vyhovuje" : "nevyhovuje") +
                      " toleranci podle uvedeného pravidla rozhodování.");
    sheet.Skip(14);
    sheet.Line(9, "Kalibroval: " + Q(r.Technician) +
                      "          Podpis: ______________________          Datum: ______________");

    sheet.Skip(6);
    sheet.Line(6.5, "SHA-256 záznamu: " + QString::fromStdString(hash));
    sheet.Line(6.5,
               "Vystaveno programem zksetup ze záznamu kalibrace; úplná data obsahuje záznam "
               "(JSON), jehož kontrolní součet je uveden výše.");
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
    std::unique_ptr<QGuiApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QGuiApplication>(argc, argv);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle("Protokol o kalibraci AIN" + QString::number(record.Input));
        writer.setCreator("zksetup");
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = "Protokol PDF nelze vykreslit.";
            return false;
        }
        Sheet sheet(writer, painter);
        Draw(sheet, record, recordHash);
        painter.end();
    }
    const QByteArray& bytes = buffer.data();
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
