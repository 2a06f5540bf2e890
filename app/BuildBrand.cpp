// The brand of this program: compiled once for each brand's program, with VELTHORN_BRAND set.
#include "BuildBrand.h"

#ifndef VELTHORN_BRAND
#error "VELTHORN_BRAND names the brand of the program being built"
#endif

namespace velthorn {

QString BuildBrand() {
    return QStringLiteral(VELTHORN_BRAND);
}

}  // namespace velthorn
