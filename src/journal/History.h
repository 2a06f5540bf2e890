#pragma once
// A part's prices across the journalled runs: for each part of the number (in each part table the
// runs changed), its price and sale price before the first run that changed it, after each run
// that did, and now.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "journal/JournalStore.h"
#include "sql/Connection.h"

namespace velthorn::journal {

struct PriceAfterRun {
    int64_t run = 0;
    QDateTime when;  // the run's start
    QString price, sale;
    bool priceMoved = false, saleMoved = false;
    bool added = false, removed = false;  // the run added the part, or took it away
};

struct PartHistory {
    QString table;
    int64_t partId = 0;
    QString number, name;
    QString priceBefore, saleBefore;  // before the first run that changed it
    std::vector<PriceAfterRun> runs;  // the runs that changed it, in order
    bool foundNow = false;
    QString priceNow, saleNow;
};

// The history of every part of the number ("PartNO" or "Kind-PartNO"), found in the product
// database now and among the rows the runs added or removed.
std::vector<PartHistory> HistoryOfPart(JournalStore& store, sql::Connection& connection,
                                       const QString& part);

}  // namespace velthorn::journal
