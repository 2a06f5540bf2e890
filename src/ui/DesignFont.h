#pragma once
// The face the window is designed in, with the Thai faces that stand in where it is missing.
#include <QFont>

namespace velthorn {

QFont DesignFont(double points, bool bold);

}  // namespace velthorn
