/*
 * Holds the fixed list of schema version texts, each paired with the record layout its part rows
 * use, and looks a version up by its text. Lookup trims the argument, then compares it exactly
 * with the stored texts, and RequireVersion turns a miss into an error.
 */
#include "schema/Versions.h"

#include "base/Error.h"
#include "base/Text.h"

namespace velthorn::schema {

const std::vector<VersionInfo>& SupportedVersions() {
    // This is a function-local static built once on first call; several texts share one layout, so
    // V.32, V.41 and P.42 all use V31.
    static const std::vector<VersionInfo> versions = {
        {QStringLiteral("V.31"), Layout::V31},          {QStringLiteral("V.32"), Layout::V31},
        {QStringLiteral("V.33"), Layout::V33},          {QStringLiteral("V.34"), Layout::V34},
        {QStringLiteral("V.41"), Layout::V31},          {QStringLiteral("V.42"), Layout::V42},
        {QStringLiteral("V.43"), Layout::V43},          {QStringLiteral("V.45"), Layout::V45},
        {QStringLiteral("V.46 (Bar)"), Layout::V46},    {QStringLiteral("V.51"), Layout::V31},
        {QStringLiteral("V.61"), Layout::V31},          {QStringLiteral("P.42"), Layout::V31},
        {QStringLiteral("P.43"), Layout::P43},          {QStringLiteral("P.44 (Bar)"), Layout::P44},
        {QStringLiteral("P.45 (Bar)"), Layout::P45},    {QStringLiteral("P.46 (Bar)"), Layout::P46},
        {QStringLiteral("P.47001 (Bar)"), Layout::P46}, {QStringLiteral("P.48 (Bar)"), Layout::P48},
        {QStringLiteral("P.49 (Bar)"), Layout::P49},    {QStringLiteral("P.52"), Layout::P52},
        {QStringLiteral("P.61 (Bar)"), Layout::P61},    {QStringLiteral("P.62 (Bar)"), Layout::P46},
        {QStringLiteral("P.64 (Bar)"), Layout::P64},    {QStringLiteral("P.65 (Bar)"), Layout::P64},
        {QStringLiteral("D.47 (Bar)"), Layout::P46},
    };
    return versions;
}

const VersionInfo* FindVersion(const QString& version) {
    // Only the argument is trimmed, and the comparison is case-sensitive, so "v.31" is not found.
    const QString trimmed = TrimBlanks(version);
    for (const VersionInfo& info : SupportedVersions()) {
        // The returned pointer points into the static list and stays valid for the program's life.
        if (info.text == trimmed) return &info;
    }
    return nullptr;
}

const VersionInfo& RequireVersion(const QString& version) {
    const VersionInfo* info = FindVersion(version);
    // The message quotes the version as given, untrimmed.
    if (!info) throw VelthornError(QStringLiteral("unsupported schema version '%1'").arg(version));
    return *info;
}

}  // namespace velthorn::schema
