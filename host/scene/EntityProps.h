#pragma once

#include <optional>
#include <string>

namespace host {

// How an entity is anchored: its own named point on that point of its parent, plus the offsets.
struct Anchor {
    double fx = 0, fy = 0;  // the named point, as fractions of a size
    double dx = 0, dy = 0;
    bool percent = false;  // offsets as fractions of the parent's size, else points
};

struct Colour {
    double r = 0, g = 0, b = 0, a = 255;
};

enum class ScrollAxis { None, X, Y, Both };

// Everything an entity shows and how it is placed: what a scene file gives and the calls change. Texts and
// sizes are in scene points, whatever coordinates the scene's calls use.
struct EntityProps {
    std::string id;
    double layer = 0;
    double z = 0;
    double x = 0, y = 0;
    double w = 0, h = 0;
    double scaleW = 1, scaleH = 1;
    double pivotX = 0, pivotY = 0;
    std::optional<Anchor> anchor;
    double alpha = 1;
    bool visible = true;

    bool button = false;
    std::string buttonState = "normal";

    std::optional<std::string> text;
    std::optional<double> number;  // the number shown, when the text is one
    double charSpacing = 0;
    double fileCharSpacing = 0;
    double charWidth = 10;
    bool multiLine = false;

    bool picHolder = false;
    std::optional<std::string> picture;  // the file shown
    std::optional<std::string> pictureUrl;
    bool centerTexture = false;

    bool clip = false;
    std::optional<std::string> maskId;  // from the file; resolved when the scene is built
    ScrollAxis scroll = ScrollAxis::None;
    double scrollX = 0, scrollY = 0;

    std::optional<Colour> highlight;
};

// The named points of an entity, as fractions of its size; false for a name that is none.
bool namedPoint(const std::string& name, double& fx, double& fy);

}  // namespace host
