// Image placement for the object-fit modes.
#include "gui/scene.h"

#include <algorithm>

namespace gui {

ImagePlacement place_image(Size image, Bounds box, ObjectFit fit) {
    Bounds whole{{0, 0}, image};
    if (image.width <= 0 || image.height <= 0 || box.empty()) return {whole, box};
    float sx = box.size.width / image.width, sy = box.size.height / image.height;
    switch (fit) {
        case ObjectFit::Fill: return {whole, box};
        case ObjectFit::Contain: {
            float scale = std::min(sx, sy);
            Size drawn{image.width * scale, image.height * scale};
            Point origin{box.left() + (box.size.width - drawn.width) / 2, box.top() + (box.size.height - drawn.height) / 2};
            return {whole, {origin, drawn}};
        }
        case ObjectFit::Cover: {
            float scale = std::max(sx, sy);
            Size shown{box.size.width / scale, box.size.height / scale};
            Point origin{(image.width - shown.width) / 2, (image.height - shown.height) / 2};
            return {{origin, shown}, box};
        }
    }
    return {whole, box};
}

}  // namespace gui
