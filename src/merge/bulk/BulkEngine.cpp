#include "merge/bulk/BulkEngine.h"

#include "form/frmCorvatel.h"
#include "sql/StatementTrace.h"

namespace velthorn::merge {

std::optional<schema::bulk::Dialect> BulkDialectFor(const QString& dbms) {
    using schema::bulk::Backend;
    if (dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        return schema::bulk::Dialect{Backend::Sqlite};
    }
    if (dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        return schema::bulk::Dialect{Backend::PostgreSql};
    }
    if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive)) {
        return schema::bulk::Dialect{Backend::SqlServer};
    }
    return std::nullopt;
}

}  // namespace velthorn::merge

namespace velthorn {

void frmCorvatel::ChooseEngine() {
    bulk_.reset();
    QString engine;
    if (rowByRow_) {
        engine = QStringLiteral("row by row (as asked)");
    } else if ((bulk_ = merge::BulkDialectFor(cnData->dbmsName()))) {
        engine = QStringLiteral("bulk (%1)").arg(cnData->dbmsName());
    } else {
        engine = QStringLiteral("row by row (%1 takes no bulk statements)")
                     .arg(cnData->dbmsName().isEmpty() ? QStringLiteral("this database")
                                                       : cnData->dbmsName());
    }
    sql::StatementTrace::Event(cnData->name(), QStringLiteral("Engine = ") + engine);
}

}  // namespace velthorn
