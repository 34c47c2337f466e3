#include <stdexcept>

#include "geom/shape.h"

namespace geom {
namespace {

struct unit {
    const char* name;
    double metres;
};

// units.h is made from units.txt by the build (see build.4zk), one { "name", metres }, a line.
constexpr unit units[] = {
#include "units.h"
};

}  // namespace

double metres_per(const std::string& name) {
    for (const unit& u : units)
        if (name == u.name) return u.metres;
    throw std::invalid_argument("unknown unit " + name + " (" + unit_names() + ")");
}

std::string unit_names() {
    std::string names;
    for (const unit& u : units) names += (names.empty() ? "" : " ") + std::string(u.name);
    return names;
}

}  // namespace geom
