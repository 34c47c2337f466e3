/*
 * Turns a shape's text into an object: the part before the first colon picks the kind, numbers()
 * reads the rest, and the count of values must suit that kind.
 */
#include <cstdlib>
#include <stdexcept>

#include "geom/shape.h"

namespace geom {
namespace {

std::vector<double> numbers(const std::string& text, const std::string& whole) {
    std::vector<double> found;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        // strtod leaves end at p when it read nothing; otherwise the value must stop at a comma or
        // the end of the text, so "2x" is refused.
        if (end == p || (*end && *end != ','))
            throw std::invalid_argument("bad number in " + whole);
        found.push_back(value);
        p = *end ? end + 1 : end;
    }
    return found;
}

}  // namespace

std::unique_ptr<shape> parse_shape(const std::string& text) {
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("no ':' in " + text);
    std::string kind = text.substr(0, colon);
    std::vector<double> n = numbers(text.substr(colon + 1), text);
    if (kind == "circle" && n.size() == 1) return make_circle(n[0]);
    if (kind == "rect" && n.size() == 2)
        return make_polygon("rect", {{0, 0}, {n[0], 0}, {n[0], n[1]}, {0, n[1]}});
    // At least three corners, in whole pairs: six values pass, seven do not.
    if (kind == "poly" && n.size() >= 6 && n.size() % 2 == 0) {
        std::vector<vec2> corners;
        for (std::size_t i = 0; i < n.size(); i += 2) corners.push_back({n[i], n[i + 1]});
        return make_polygon("poly", std::move(corners));
    }
    throw std::invalid_argument("not a shape: " + text + " (circle:R, rect:W,H, poly:X,Y,...)");
}

}  // namespace geom
