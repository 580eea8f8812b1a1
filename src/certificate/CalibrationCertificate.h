#pragma once

#include <string>

#include "service/CalibrationRecord.h"

namespace zk {

// The certificate of a calibration record as a PDF (A4): the module and the
// input, the reference, the decision rule, a table of the points as found and
// as left, a small plot of their errors, the decision, a signature line and
// the record's SHA-256. Drawn with Qt's PDF writer; a program without a Qt
// application gets one on the offscreen platform for the drawing. The file is
// written in one step; a file at `path` is replaced only when `replace`. False
// with the reason (Czech).
bool WriteCalibrationCertificate(const CalibrationRecord& record, const std::string& recordHash,
                                 const std::string& path, bool replace, std::string& error);

}  // namespace zk
