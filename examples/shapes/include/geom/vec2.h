// The header-only part of geom: a vector of the plane and what the shapes need of it.
#ifndef GEOM_VEC2_H
#define GEOM_VEC2_H

#include <cmath>

namespace geom {

struct vec2 {
    double x = 0;
    double y = 0;
};

constexpr vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr vec2 operator*(double k, vec2 v) { return {k * v.x, k * v.y}; }
constexpr double cross(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(vec2 v) { return std::hypot(v.x, v.y); }

}  // namespace geom

#endif
