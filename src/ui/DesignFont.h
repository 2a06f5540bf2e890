#pragma once
// The faces the window is drawn in, at the design's sizes: the design's face where the platform
// has it with Thai, else the Thai faces the platform has.
#include <QFont>
#include <QStringList>

namespace velthorn {

// The faces that draw the captions, best first: of the design's order ("MS Sans Serif", then
// Windows' Thai faces, then the TLWG faces of Linux), those the platform has with the Thai
// writing system and smoothly scalable; then any other such face it has.
const QStringList& ThaiFaces();

// The design's face at a size.
QFont DesignFont(double points, bool bold);
// The same for lines drawn in boxes `pixels` high (the grid's rows): the first of the faces
// whose Thai, marks above and below included, is drawn whole within such a box, or DesignFont's
// when none is.
QFont DesignFontWithin(double points, bool bold, int pixels);
// Whether Thai in the font, centred in a box `pixels` high, is drawn whole within it.
bool InkFits(const QFont& font, int pixels);

// What the window does not place itself (the button, the message boxes, the menus) is drawn in
// the design's face at 8.25 points, as the designed form's default.
inline constexpr double kDefaultPoints = 8.25;

}  // namespace velthorn
