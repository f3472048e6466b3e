#pragma once
// What a picture written by PLplot's SVG driver shows: its lines (colour and points) and its
// texts (decoded characters, colour and anchor), all in the page's drawing coordinates (y up),
// and the panels found in them with their axes read back from the tick labels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <cctype>
#include <string>
#include <vector>

namespace terl_test {

struct SvgPoint {
    double x = 0.0;
    double y = 0.0;
};

struct SvgLine {
    std::string colour;  // "#RRGGBB"
    std::vector<SvgPoint> points;
};

struct SvgText {
    std::string text;  // UTF-8
    std::string colour;
    SvgPoint at;
};

struct SvgPicture {
    std::vector<SvgLine> lines;
    std::vector<SvgText> texts;
};

// The value of attribute `name` in an element's attribute text ("" when it has none).
inline std::string attribute(const std::string& element, const std::string& name) {
    const std::string key = name + "=\"";
    std::size_t from = element.find(key);
    while (from != std::string::npos && from > 0 && !std::isspace(static_cast<unsigned char>(element[from - 1])))
        from = element.find(key, from + 1);
    if (from == std::string::npos) return "";
    from += key.size();
    return element.substr(from, element.find('"', from) - from);
}

inline void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The characters of a text element's content: tags dropped, &#xHH; references decoded.
inline std::string text_content(const std::string& content) {
    std::string out;
    bool in_tag = false;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '<') in_tag = true;
        if (in_tag) {
            if (c == '>') in_tag = false;
            continue;
        }
        if (c == '&' && content.compare(i, 3, "&#x") == 0) {
            const std::size_t end = content.find(';', i);
            append_utf8(out, unsigned(std::stoul(content.substr(i + 3, end - i - 3), nullptr, 16)));
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

// The elements <NAME ...> of the text: their attributes and, when not empty-tagged, their
// content up to </NAME>.
inline std::vector<std::pair<std::string, std::string>> elements(const std::string& svg, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string open = "<" + name;
    const std::string close = "</" + name + ">";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::size_t tag_end = svg.find('>', at);
        std::string attributes = svg.substr(at + open.size(), tag_end - at - open.size());
        std::string content;
        if (!attributes.empty() && attributes.back() != '/') {
            const std::size_t end = svg.find(close, tag_end);
            content = svg.substr(tag_end + 1, end - tag_end - 1);
        }
        out.emplace_back(std::move(attributes), std::move(content));
    }
    return out;
}

inline SvgPicture read_svg(const std::string& svg) {
    SvgPicture picture;
    for (const auto& [element, unused] : elements(svg, "polyline")) {
        SvgLine line{attribute(element, "stroke"), {}};
        const std::string points = attribute(element, "points");
        const char* p = points.c_str();
        char* end = nullptr;
        for (;;) {
            const double x = std::strtod(p, &end);
            if (end == p) break;
            p = end + 1;  // the comma
            const double y = std::strtod(p, &end);
            p = end;
            line.points.push_back({x, y});
        }
        picture.lines.push_back(line);
    }
    for (const auto& [element, content] : elements(svg, "text")) {
        // transform="matrix(a b c d e f)": the text's anchor is (e, f).
        const std::string transform = attribute(element, "transform");
        if (transform.rfind("matrix(", 0) != 0) continue;
        double v[6] = {};
        const char* p = transform.c_str() + 7;
        for (double& value : v) {
            char* end = nullptr;
            value = std::strtod(p, &end);
            p = end;
        }
        picture.texts.push_back({text_content(content), attribute(element, "fill"), {v[4], v[5]}});
    }
    return picture;
}

inline std::optional<double> number_in(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// A straight-line map from drawing coordinate to value, fitted to tick labels.
struct AxisMap {
    double offset = 0.0;
    double slope = 0.0;
    int ticks = 0;
    double value(double coordinate) const { return offset + slope * coordinate; }
    double coordinate(double value) const { return (value - offset) / slope; }
};

inline AxisMap fit(const std::vector<std::pair<double, double>>& ticks) {  // (coordinate, value)
    AxisMap map;
    map.ticks = int(ticks.size());
    if (ticks.size() < 2) return map;
    double sc = 0, sv = 0, scc = 0, scv = 0;
    for (const auto& [c, v] : ticks) {
        sc += c;
        sv += v;
        scc += c * c;
        scv += c * v;
    }
    const double n = double(ticks.size());
    map.slope = (n * scv - sc * sv) / (n * scc - sc * sc);
    map.offset = (sv - map.slope * sc) / n;
    return map;
}

// A framed panel: its frame (a closed five-point black line), its title, its axes and what is
// drawn inside it.
struct SvgPanel {
    double left = 0, right = 0, bottom = 0, top = 0;  // drawing coordinates (y up)
    std::string title;
    AxisMap x;  // value of a horizontal coordinate
    AxisMap y;  // value (depth, or y) of a vertical coordinate
    std::vector<SvgLine> lines;  // lines inside the frame, other than black ones
    std::vector<SvgText> texts;  // texts inside the frame

    bool inside(const SvgPoint& p, double slack = 0.5) const {
        return p.x >= left - slack && p.x <= right + slack && p.y >= bottom - slack && p.y <= top + slack;
    }
    // Curves: the lines of one colour with at least `min_points` points, joined where one ends
    // where the next begins (the driver splits long lines).
    std::vector<SvgLine> curves(std::size_t min_points) const {
        std::vector<SvgLine> joined;
        for (const SvgLine& l : lines) {
            SvgLine* last = joined.empty() ? nullptr : &joined.back();
            if (last && last->colour == l.colour && !l.points.empty() &&
                std::hypot(last->points.back().x - l.points.front().x, last->points.back().y - l.points.front().y) < 1e-6) {
                last->points.insert(last->points.end(), l.points.begin() + 1, l.points.end());
            } else {
                joined.push_back(l);
            }
        }
        std::vector<SvgLine> out;
        for (const SvgLine& l : joined)
            if (l.points.size() >= min_points) out.push_back(l);
        return out;
    }
};

// Panels: black closed rectangles with numeric tick labels below (x) and left (y) of them.
inline std::vector<SvgPanel> panels_of(const SvgPicture& picture) {
    std::vector<SvgPanel> panels;
    // PLplot continues a line that starts where the last one ended, so a frame may be the end of
    // a longer line: look for five consecutive points closing an upright rectangle.
    std::vector<std::array<SvgPoint, 5>> frames;
    for (const SvgLine& l : picture.lines) {
        if (l.colour != "#000000") continue;
        for (std::size_t k = 0; k + 5 <= l.points.size(); ++k) {
            const SvgPoint* q = &l.points[k];
            const auto same = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
            const bool closed = same(q[0].x, q[4].x) && same(q[0].y, q[4].y);
            const bool upright = same(q[0].y, q[1].y) && same(q[1].x, q[2].x) && same(q[2].y, q[3].y) &&
                                 same(q[3].x, q[0].x) && !same(q[0].x, q[1].x) && !same(q[1].y, q[2].y);
            if (closed && upright) frames.push_back({q[0], q[1], q[2], q[3], q[4]});
        }
    }
    for (const auto& p : frames) {
        SvgPanel panel;
        panel.left = std::min({p[0].x, p[1].x, p[2].x});
        panel.right = std::max({p[0].x, p[1].x, p[2].x});
        panel.bottom = std::min({p[0].y, p[1].y, p[2].y});
        panel.top = std::max({p[0].y, p[1].y, p[2].y});
        const double w = panel.right - panel.left;
        const double h = panel.top - panel.bottom;
        std::vector<std::pair<double, double>> xt, yt;
        double title_distance = 1e300;
        for (const SvgText& t : picture.texts) {
            const auto v = number_in(t.text);
            const bool across = t.at.x > panel.left - 1 && t.at.x < panel.right + 1;
            const bool along = t.at.y > panel.bottom - 1 && t.at.y < panel.top + 1;
            if (v && across && t.at.y < panel.bottom && t.at.y > panel.bottom - 0.15 * h) xt.push_back({t.at.x, *v});
            else if (v && along && t.at.x < panel.left && t.at.x > panel.left - 0.35 * w) yt.push_back({t.at.y, *v});
            else if (!v && across && t.at.y > panel.top + 2 && t.at.y - panel.top < title_distance &&
                     std::fabs(t.at.x - (panel.left + panel.right) / 2) < 0.05 * w) {
                title_distance = t.at.y - panel.top;
                panel.title = t.text;
            }
            if (panel.inside(t.at)) panel.texts.push_back(t);
        }
        if (xt.size() < 2 || yt.size() < 2) continue;  // a legend's box, not a panel
        panel.x = fit(xt);
        panel.y = fit(yt);
        for (const SvgLine& line : picture.lines) {
            if (line.colour == "#000000") continue;
            if (std::all_of(line.points.begin(), line.points.end(), [&](const SvgPoint& q) { return panel.inside(q); }))
                panel.lines.push_back(line);
        }
        panels.push_back(panel);
    }
    // Reading order: rows from the top, then left to right.
    std::sort(panels.begin(), panels.end(), [](const SvgPanel& a, const SvgPanel& b) {
        if (std::fabs(a.top - b.top) > 1) return a.top > b.top;
        return a.left < b.left;
    });
    return panels;
}

}  // namespace terl_test
