// A preview holds everything each connection does in one outer transaction that outlives closing
// and reopening: the link is kept, transaction and all, for the next open on the same string, and
// the end of the preview rolls every held link back.
#include <QSqlQuery>
#include <map>

#include "sql/Connection.h"
#include "sql/QtLinks.h"

namespace velthorn::sql {

namespace {
struct HeldLink {
    QString qtName;
    QSqlDatabase db;
    Driver driver;
    schema::Dialect dialect;
};
struct PreviewState {
    bool active = false;
    std::multimap<QString, HeldLink> held;  // by connection string
};
PreviewState& Preview() {
    static PreviewState state;
    return state;
}
}  // namespace

void Connection::BeginPreview() {
    Preview().active = true;
}

bool Connection::PreviewActive() {
    return Preview().active;
}

void Connection::EndPreview() {
    PreviewState& preview = Preview();
    for (auto& [string, link] : preview.held) {
        QSqlQuery(link.db).exec(QStringLiteral("ROLLBACK"));
        DropQtLink(link.db, link.qtName);
    }
    preview.held.clear();
    preview.active = false;
}

bool Connection::AdoptHeldLink() {
    PreviewState& preview = Preview();
    const auto it = preview.held.find(connectionString_);
    if (it == preview.held.end()) return false;
    qtName_ = it->second.qtName;
    db_ = it->second.db;
    driver_ = it->second.driver;
    dialect_ = it->second.dialect;
    dbmsName_ = QStringLiteral("SQLite");  // a preview holds embedded files only
    preview.held.erase(it);
    batching_ = false;  // everything is one transaction already
    levels_.AdoptOutermost(TransactionLevels::Level::Hold);
    open_ = true;
    return true;
}

void Connection::HoldLink() {
    prepared_.clear();
    native_.Clear();
    Preview().held.insert({connectionString_, HeldLink{qtName_, db_, driver_, dialect_}});
    db_ = QSqlDatabase();
    levels_.Forget();
    open_ = false;
}

}  // namespace velthorn::sql
