#pragma once
// A small product database and price list where every rule of the merge shows, for runs that
// compare the two engines or two backends.
#include <QString>

#include "demo/DatabaseWriter.h"

namespace velthorn::test {

// The cases where the merge's order and rules show: a number listed twice, a protected part, two
// part rows of one number, replacement and alternate numbers that exist, are new, are equal to
// each other or to the part's own, groups and factory links that exist, released identifiers
// (repeated, and some no part can carry), numbers added in one chunk and found in the next, a
// find number written another way, empty names and models, quotes. The product database (brand
// 5 of the given version) goes to `product`, the prepared list (two chunks) to the file
// `priceList`.
void WriteMergeCases(const demo::WriteTarget& product, const QString& priceList,
                     const QString& version);

}  // namespace velthorn::test
