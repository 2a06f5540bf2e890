#pragma once
// The command line's settings put on a screen, as the operator would type and tick them.
#include "app/CommandLine.h"
#include "form/FormView.h"

namespace velthorn::app {

template <class View>
void ApplySettings(View& view, const Options& options) {
    if (!options.priceList.isEmpty()) view.SetText(Control::txtPriceList, options.priceList);
    if (!options.data.isEmpty()) view.SetText(Control::txtDataSarnovik, options.data);
    if (options.serverGiven) {
        view.SetText(Control::txtServer, options.server);
        view.SetText(Control::txtdbq, options.database);
        view.SetText(Control::txtuid, options.login);
        view.SetText(Control::txtpwd, options.password);
    }
    view.SetValue(Control::optSQL, options.serverGiven ? 1 : 0);
    view.SetValue(Control::chkComType, options.clientMachine ? 0 : 1);
    view.SetValue(Control::chkLikelAt, options.reorganise ? 1 : 0);
}

}  // namespace velthorn::app
