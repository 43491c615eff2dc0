// The report's HTML page.
#include "cli/ReportPage.h"

#include "cli/ProductionReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Builds the report page as one string, from the inside out: small helpers write single SVG shapes
// and table rows, the chart and table functions join them, and ReportPage::Html sets them between
// the head and the summary. Nothing is stored between calls; the report is only read. Port names,
// failure reasons and the source's name go through ReportPage::Escaped on their way into the
// markup, while formatted numbers and finished pieces of markup are inserted as they are.
constexpr const char* Style = R"CSS(
body { font-family: system-ui, sans-serif; margin: 2em; color: #222; background: #fff; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 2em; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { padding: 0.25em 0.8em; border-bottom: 1px solid #ddd; text-align: right; }
th:first-child, td:first-child, .text { text-align: left; }
td:first-child { white-space: nowrap; }
tr.all td { font-weight: bold; border-top: 2px solid #999; }
.charts { display: flex; flex-wrap: wrap; gap: 2em; }
figure { margin: 0; } figcaption { font-weight: bold; margin-bottom: 0.4em; }
svg text { font-size: 11px; fill: #333; }
.passed { fill: #3a8f3a; } .failed { fill: #c8402f; }
.legend span { display: inline-block; width: 0.8em; height: 0.8em; margin: 0 0.3em 0 1em; }
)CSS";

// Coordinates get one decimal: 12.34 becomes 12.3. The decimal sign follows the C locale in force,
// and SVG needs a point there.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The title child is what browsers show as a tooltip over the bar. kind goes into the attribute
// unescaped, so it must be a plain class name from the style sheet.
std::string Rect(double x, double y, double width, double height, const char* kind, const std::string& title)
{
    return "<rect class=\"" + std::string(kind) + "\" x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" +
           Number(width) + "\" height=\"" + Number(height) + "\"><title>" + ReportPage::Escaped(title) +
           "</title></rect>";
}

// anchor says which end of the text lies at x: "start", "middle" or "end".
std::string Label(double x, double y, const std::string& text, const char* anchor = "start")
{
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\">" +
           ReportPage::Escaped(text) + "</text>";
}

// body is finished markup and must not be escaped again. The viewBox equals the size, so one
// drawing unit is one pixel.
std::string Svg(double width, double height, const std::string& body)
{
    return "<svg width=\"" + Number(width) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) +
           " " + Number(height) + "\">" + body + "</svg>";
}

// Columns of passed (below) and failed (above) chips per hour.
std::string HourChart(const ProductionReport& report)
{
    const auto& hours = report.Hours();
    // Starts at 1 so that the divisions below hold with no hours or only empty ones.
    int most = 1;
    for (const auto& [hour, chips] : hours)
        most = std::max(most, chips.Chips());
    // Weeks of hours still fit a page: the columns narrow down to a pixel,
    // and only every n-th is labelled.
    const double widest = 900, plot = 160, top = 16, bottom = 34;
    // 10 hours would give 90 pixels each and are held to 28; 90 hours give 10; 2000 hours would
    // give 0.45 and are held to 1, so the chart then grows beyond 900. The inner max avoids
    // dividing by zero hours.
    const double column = std::clamp(widest / std::max<double>(1, static_cast<double>(hours.size())), 1.0, 28.0);
    // Keeps about 20 pixels between labels: each column at width 28, every second at 10, every
    // twentieth at 1.
    const size_t labelEvery = static_cast<size_t>(std::ceil(20.0 / column));
    std::string body;
    double x = 30;
    size_t index = 0;
    body += Label(4, top, std::to_string(most));
    for (const auto& [hour, chips] : hours) {
        // plot is a double and comes first, so no integer division cuts the share. With most at 8,
        // 6 passed give 120 pixels and 2 failed give 40.
        double passed = plot * chips.Passed / most;
        double failed = plot * chips.FailedCount() / most;
        // The rest of the column's width is the gap to the next one.
        double width = column * 0.78;
        // Relies on keys of the form "2027-01-02 14": position 5 skips the year, and position 11
        // below is the hour. A shorter key would make substr throw.
        std::string when = hour.substr(5) + "h"; // "01-02 14h"
        // SVG's y grows downward, so a bar starts at the baseline less its height: 120 passed
        // pixels run from 56 to 176, and 40 failed ones sit on them from 16.
        body += Rect(x, top + plot - passed, width, passed, "passed",
                     when + ": " + std::to_string(chips.Passed) + " passed");
        body += Rect(x, top + plot - passed - failed, width, failed, "failed",
                     when + ": " + std::to_string(chips.FailedCount()) + " failed");
        // The index advances for each column, labelled or not.
        if (index++ % labelEvery == 0)
            body += Label(x + width / 2, top + plot + 14, hour.substr(11, 2), "middle");
        x += column;
    }
    // The map is sorted, so its first and last keys are the earliest and latest hour. The second
    // date is added only when it differs from the first.
    body += Label(30, top + plot + 28,
                  hours.empty() ? ""
                                : "hour of " + hours.begin()->first.substr(0, 10) +
                                      (hours.size() > 1 &&
                                               hours.rbegin()->first.substr(0, 10) != hours.begin()->first.substr(0, 10)
                                           ? " to " + hours.rbegin()->first.substr(0, 10)
                                           : ""));
    // The minimum width leaves room for the caption under a chart of few columns.
    return Svg(std::max(x + 10, 260.0), top + plot + bottom, body);
}

// One horizontal bar per name: passed then failed, or a single count.
std::string BarChart(const std::vector<std::pair<std::string, std::pair<int, int>>>& bars)
{
    int most = 1;
    for (const auto& [name, counts] : bars)
        most = std::max(most, counts.first + counts.second);
    const double labels = 150, plot = 260, row = 22;
    std::string body;
    double y = 6;
    for (const auto& [name, counts] : bars) {
        // Both parts share one scale, so the bar with the largest total fills the whole plot
        // width. With most at 10, 6 passed and 2 failed give 156 and 52 pixels.
        double first = plot * counts.first / most;
        double second = plot * counts.second / most;
        body += Label(labels - 6, y + 13, name, "end");
        body += Rect(labels, y, first, row - 6, "passed", name + ": " + std::to_string(counts.first) + " passed");
        body +=
            Rect(labels + first, y, second, row - 6, "failed", name + ": " + std::to_string(counts.second) + " failed");
        body += Label(labels + first + second + 4, y + 13, std::to_string(counts.first + counts.second));
        y += row;
    }
    if (bars.empty())
        body += Label(10, 20, "none");
    // The extra 40 pixels hold the total written after the longest bar.
    return Svg(labels + plot + 40, std::max(y + 6, 30.0), body);
}

// The cells must stay in the order of the headings in DayTables. The serials are shortened to
// ranges first, so a long day still fits one cell.
std::string TableRow(const std::string& name, const ReportTally& chips, bool all = false)
{
    return std::string(all ? "<tr class=\"all\">" : "<tr>") + "<td>" + ReportPage::Escaped(name) + "</td><td>" +
           std::to_string(chips.Chips()) + "</td><td>" + std::to_string(chips.Passed) + "</td><td>" +
           std::to_string(chips.FailedCount()) + "</td><td>" + chips.Yield() + "</td><td>" + chips.SecondsPerChip() +
           "</td><td class=\"text\">" + ReportPage::Escaped(ProductionReport::Ranges(chips.Serials)) +
           "</td><td class=\"text\">" + ReportPage::Escaped(chips.Reasons()) + "</td></tr>\n";
}

std::string DayTables(const ProductionReport& report)
{
    std::string html;
    for (const auto& [day, byPort] : report.Days()) {
        html += "<h2>" + ReportPage::Escaped(day) +
                "</h2>\n<table>\n<tr><th>port</th><th>chips</th><th>passed</th>"
                "<th>failed</th><th>yield</th><th>s/chip</th><th class=\"text\">serials</th>"
                "<th class=\"text\">failed by reason</th></tr>\n";
        for (const auto& [port, chips] : byPort)
            html += TableRow(port, chips);
        // The total comes from the report, which adds up the day's ports, and is marked as the
        // bold row.
        html += TableRow("all ports", report.Day(day), true) + "</table>\n";
    }
    return html;
}

std::string Charts(const ProductionReport& report)
{
    // The bar chart takes passed and failed counts; a reason has only failures, so its passed part
    // is 0 and the whole bar has the failed colour.
    std::vector<std::pair<std::string, std::pair<int, int>>> reasons;
    for (const auto& [reason, count] : report.All().Failed)
        reasons.push_back({reason, {0, count}});
    std::vector<std::pair<std::string, std::pair<int, int>>> ports;
    for (const auto& [port, chips] : report.Ports())
        ports.push_back({port, {chips.Passed, chips.FailedCount()}});
    return "<div class=\"charts\">\n<figure><figcaption>Chips per hour</figcaption>" + HourChart(report) +
           "</figure>\n<figure><figcaption>Failures by reason</figcaption>" + BarChart(reasons) +
           "</figure>\n<figure><figcaption>Chips per port</figcaption>" + BarChart(ports) + "</figure>\n</div>\n" +
           "<p class=\"legend\"><span class=\"passed\" style=\"background:#3a8f3a\"></span>passed"
           "<span class=\"failed\" style=\"background:#c8402f\"></span>failed</p>\n";
}

} // namespace

std::string ReportPage::Escaped(const std::string& text)
{
    std::string html;
    // One pass over the input, so the & of an inserted entity is not escaped again: a<b becomes
    // a&lt;b. Bytes of UTF-8 characters pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c;
        }
    }
    return html;
}

std::string ReportPage::Html(const ProductionReport& report, const std::string& source)
{
    const ReportTally& all = report.All();
    // A report without chips still gives a whole page: 0 chips, "-" for yield and time, and charts
    // without bars.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Production report: " +
           Escaped(source) + "</title>\n<style>" + Style +
           "</style>\n</head>\n<body>\n<h1>Production report: " + Escaped(source) + "</h1>\n<p>" +
           std::to_string(report.Chips()) + (report.Chips() == 1 ? " chip, " : " chips, ") +
           std::to_string(all.Passed) + " passed, " + std::to_string(all.FailedCount()) + " failed, yield " +
           all.Yield() + ", " + all.SecondsPerChip() + " s per chip; serials " +
           Escaped(ProductionReport::Ranges(all.Serials)) + "</p>\n" + Charts(report) + DayTables(report) +
           "</body>\n</html>\n";
}
