// The production report as one self-contained HTML page: the tables of the
// text report and three charts (chips per hour, failures by reason, chips per
// port), drawn as inline SVG with inline CSS, so the page opens in any browser
// with no network and can be mailed or archived as one file.
#pragma once

#include <string>

class ProductionReport;

class ReportPage {
public:
    static std::string Html(const ProductionReport& report, const std::string& source);
    // Text made safe for HTML content and attribute values.
    static std::string Escaped(const std::string& text);
};
