#pragma once
// The brand a program is bound to, defined by a source of its own (BuildBrand.cpp, compiled
// once per brand's program), so that one build of the core serves every brand. The program
// hands it to the form; the core below never asks for it.
#include <QString>

namespace velthorn {

QString BuildBrand();

}  // namespace velthorn
