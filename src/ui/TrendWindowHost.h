#pragma once

#include <optional>
#include <string>

namespace zk {

// What the trend window needs beyond every window's host (WindowHost).
class TrendWindowHost {
public:
    virtual ~TrendWindowHost() = default;

    // A save dialog; the file name chosen (the user confirmed replacing an
    // existing file), or nothing.
    virtual std::optional<std::string> AskSaveFileName(const std::string& title,
                                                       const std::string& suggested,
                                                       const std::string& filter) = 0;
    // A message the user must acknowledge.
    virtual void ShowMessage(const std::string& text) = 0;
    // The plot as it is shown now, into a PNG file; false with the reason.
    virtual bool SavePlotImage(const std::string& path, std::string& reason) = 0;
    // The plot is to be painted again (at most ten times a second).
    virtual void RepaintPlot() = 0;
};

}  // namespace zk
