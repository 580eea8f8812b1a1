#pragma once

#include <string>

namespace zk {

// What the calibration record remembers between runs (the settings file's
// section "Kalibrace"): the reference instrument, the technician, the ambient
// remark and where the records are kept. UTF-8.
struct CalibrationSettings {
    std::string ReferenceMaker;
    std::string ReferenceModel;
    std::string ReferenceSerialNumber;
    std::string ReferenceCertificateNumber;
    std::string ReferenceCertificateDue;  // as typed ("31.12.2026" or "2026-12-31")
    std::string ReferenceUncertainty;
    std::string Technician;
    std::string Ambient;
    std::string RecordsFolder;  // empty: the default folder
    // Read from the file or set by the record window: saved with the
    // settings. A file without the section gets none.
    bool Remembered = false;

    friend bool operator==(const CalibrationSettings&, const CalibrationSettings&) = default;
};

}  // namespace zk
