/*
 * Reads the product database's schema version and looks up a brand's identifier. Each query opens
 * the shared record set, reads it and closes it before moving on, so rsData is free for the next
 * statement.
 */
#include "db/VersionAndBrand.h"

#include "schema/ProductStatements.h"

namespace velthorn::db {

std::optional<QString> ReadVersion(sql::StatementText& statements, sql::Connection& cnData,
                                   sql::Recordset& rsData) {
    statements.OpenSql(rsData, cnData, schema::product::SelectVersion());
    if (rsData.isEOF()) {
        rsData.Close();
        return std::nullopt;
    }
    const QString version = rsData.Field(QStringLiteral("Ver")).text();
    rsData.Close();
    return version;
}

int32_t FindBrandID(sql::StatementText& statements, sql::Connection& cnData, sql::Recordset& rsData,
                    const QString& brand) {
    int32_t id = 0;
    const auto lookUp = [&](const QString& name) {
        statements.OpenSql(rsData, cnData, schema::product::SelectBrandID(name));
        const bool found = !rsData.isEOF();
        if (found) id = rsData.Field(QStringLiteral("BrandID")).int32();
        rsData.Close();
        return found;
    };
    // The first two look-ups use the brand as given; only the UD_VOLVO test trims it. That last
    // look-up sets id through the lambda, and id stays 0 when no query finds a row.
    if (lookUp(brand)) return id;
    if (lookUp(brand + QStringLiteral("_U"))) return id;
    if (brand.trimmed() == QStringLiteral("UD_VOLVO")) lookUp(QStringLiteral("UD"));
    return id;
}

}  // namespace velthorn::db
