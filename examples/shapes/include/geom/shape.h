// The compiled part of geom (lib/, the static library libgeom.a): shapes and their measures.
#ifndef GEOM_SHAPE_H
#define GEOM_SHAPE_H

#include <memory>
#include <string>
#include <vector>

#include "geom/vec2.h"

namespace geom {

class shape {
public:
    virtual ~shape() = default;
    virtual std::string name() const = 0;
    virtual double area() const = 0;
    virtual double perimeter() const = 0;
    // The same shape with every length multiplied by k.
    virtual std::unique_ptr<shape> scaled(double k) const = 0;
};

std::unique_ptr<shape> make_circle(double radius);
std::unique_ptr<shape> make_polygon(std::string name, std::vector<vec2> corners);

// "circle:R", "rect:W,H" or "poly:X,Y,X,Y,X,Y..."; throws std::invalid_argument.
std::unique_ptr<shape> parse_shape(const std::string& text);

// How many metres one unit is ("cm", "ft" ...); throws std::invalid_argument.
double metres_per(const std::string& unit);
// The units known, separated by blanks.
std::string unit_names();

}  // namespace geom

#endif
