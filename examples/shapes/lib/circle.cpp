/*
 * Keeps a circle as its radius alone and works out both measures from it when asked; scaling
 * builds a new circle through make_circle, so an existing one never changes.
 */
#include <numbers>

#include "geom/shape.h"

namespace geom {
namespace {

class circle final : public shape {
public:
    explicit circle(double radius) : radius_(radius) {}
    std::string name() const override { return "circle"; }
    double area() const override { return std::numbers::pi * radius_ * radius_; }
    double perimeter() const override { return 2 * std::numbers::pi * radius_; }
    std::unique_ptr<shape> scaled(double k) const override { return make_circle(k * radius_); }

private:
    double radius_;
};

}  // namespace

std::unique_ptr<shape> make_circle(double radius) { return std::make_unique<circle>(radius); }

}  // namespace geom
