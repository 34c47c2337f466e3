/*
 * Holds a named ring of corners, which serves rectangles and free polygons alike; the last corner
 * joins the first, so the closing side needs no repeated corner.
 */
#include <cmath>
#include <utility>

#include "geom/shape.h"

namespace geom {
namespace {

class polygon final : public shape {
public:
    polygon(std::string name, std::vector<vec2> corners)
        : name_(std::move(name)), corners_(std::move(corners)) {}
    std::string name() const override { return name_; }

    // The shoelace formula, whichever way round the corners go.
    double area() const override {
        double twice = 0;
        // The modulo pairs the last corner with the first. For rect:2,3 the cross products are 0,
        // 6, 6 and 0, so twice is 12 and the area 6.
        for (std::size_t i = 0; i < corners_.size(); ++i)
            twice += cross(corners_[i], corners_[(i + 1) % corners_.size()]);
        return std::fabs(twice) / 2;
    }

    double perimeter() const override {
        double sum = 0;
        for (std::size_t i = 0; i < corners_.size(); ++i)
            sum += length(corners_[(i + 1) % corners_.size()] - corners_[i]);
        return sum;
    }

    std::unique_ptr<shape> scaled(double k) const override {
        std::vector<vec2> corners;
        // Corners are scaled about the origin, so the polygon may move as well; neither measure
        // depends on its position.
        for (vec2 c : corners_) corners.push_back(k * c);
        return make_polygon(name_, std::move(corners));
    }

private:
    std::string name_;
    std::vector<vec2> corners_;
};

}  // namespace

std::unique_ptr<shape> make_polygon(std::string name, std::vector<vec2> corners) {
    return std::make_unique<polygon>(std::move(name), std::move(corners));
}

}  // namespace geom
