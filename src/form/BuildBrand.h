#pragma once
// The brand a program is bound to. The core only declares it; each program defines it in a
// source of its own (app/BuildBrand.cpp, compiled once per brand's program), so that one build
// of the core serves every brand.
#include <QString>

namespace velthorn {

QString BuildBrand();

}  // namespace velthorn
