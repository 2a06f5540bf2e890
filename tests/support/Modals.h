#pragma once
// Answering the modal dialogs a widget test makes the program show. The answer waits for the
// dialog on the event loop; the wait belongs to a context object (dropped with it) and ends at a
// deadline, failing the test, so that a dialog that never shows leaves no answer pending for the
// next test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <typeinfo>

namespace velthorn::test {

// Runs `act` on the next modal widget of type Dialog once it shows; `act` answers it.
template <class Dialog>
void OnNextModal(QObject* context, std::function<void(Dialog&)> act,
                 QDeadlineTimer deadline = QDeadlineTimer(60000)) {
    QTimer::singleShot(0, context, [context, act = std::move(act), deadline] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            act(*dialog);
            return;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "no " << typeid(Dialog).name() << " showed";
            return;
        }
        OnNextModal<Dialog>(context, act, deadline);
    });
}

}  // namespace velthorn::test
