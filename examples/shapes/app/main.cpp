// shapes: area and perimeter of the shapes on the command line, in metres.
//   shapes [--in UNIT] SHAPE...    SHAPE is circle:R, rect:W,H or poly:X,Y,X,Y,X,Y...
#include <cstdio>
#include <stdexcept>
#include <string>

#include "geom/shape.h"

int main(int argc, char** argv) {
    double metres = 1;
    int first = 1;
    try {
        if (argc > 2 && std::string(argv[1]) == "--in") {
            metres = geom::metres_per(argv[2]);
            first = 3;
        }
        if (first >= argc) {
            std::fprintf(stderr, "usage: shapes [--in UNIT] SHAPE...\n  units: %s\n",
                         geom::unit_names().c_str());
            return 2;
        }
        for (int i = first; i < argc; ++i) {
            auto shape = geom::parse_shape(argv[i])->scaled(metres);
            std::printf("%s: area %g m2, perimeter %g m\n", shape->name().c_str(), shape->area(),
                        shape->perimeter());
        }
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "shapes: %s\n", e.what());
        return 1;
    }
    return 0;
}
