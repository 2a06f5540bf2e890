// The product database as the window's settings name it, its schema version and the bound
// brand's identifier: the form reads its settings and keeps what is found; db/ does the work.
#include "base/Text.h"
#include "db/DataConnection.h"
#include "db/VersionAndBrand.h"
#include "form/frmCorvatel.h"
#include "journal/JournalRun.h"
#include "schema/Versions.h"

namespace velthorn {

db::DataSettings frmCorvatel::DataSettings() const {
    db::DataSettings settings;
    settings.accessFile = view_.Value(Control::optAccess) == 1;
    settings.dataPath = TrimBlanks(view_.Text(Control::txtDataSarnovik));
    settings.server = view_.Text(Control::txtServer);
    settings.database = view_.Text(Control::txtdbq);
    settings.login = view_.Text(Control::txtuid);
    settings.password = view_.Text(Control::txtpwd);
    settings.serverMachine = view_.Value(Control::chkComType) == 1;
    return settings;
}

void frmCorvatel::OpenDataConnection() {
    db::OpenDataConnection(*cnData, DataSettings());
    // Every connection the run opens on the product shows its changes to the run's journal.
    if (journal_) cnData->SetChangeCapture(journal_->capture());
}

void frmCorvatel::OpenAccessConnection() {
    db::OpenAccessConnection(*cnData, TrimBlanks(view_.Text(Control::txtDataSarnovik)));
}

void frmCorvatel::RenewDataConnection() {
    if (cnData->State() == sql::adStateOpen) {
        cnData->Close();
        cnData.Release();
    }
    OpenDataConnection();
}

bool frmCorvatel::CheckDataVersion() {
    const std::optional<QString> version = db::ReadVersion(statements, *cnData, *rsData);
    if (!version) return false;
    strVersion = *version;
    return schema::FindVersion(strVersion) != nullptr;
}

void frmCorvatel::GetBrandID() {
    lngBrandID = db::FindBrandID(statements, *cnData, *rsData, strBrand);
}

}  // namespace velthorn
