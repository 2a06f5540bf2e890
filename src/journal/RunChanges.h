#pragma once
// What one run changed, as the changes workbook shows it: the prices that went up and down (with
// the change in per cent, and how many moved by how much), the parts it added, the names,
// models and replacement numbers it changed, and the report lines that still differed.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "journal/JournalStore.h"
#include "sql/Connection.h"

namespace velthorn::journal {

// How far a price moved, in bands from "down more than 10 %" to "up more than 20 %".
inline constexpr int kPriceBands = 7;
// The band of a change in per cent: 0 down more than 10 %, 1 down 5 to 10 %, 2 down less than
// 5 %, 3 up to 5 %, 4 up 5 to 10 %, 5 up 10 to 20 %, 6 up more than 20 % (a price that was 0).
int BandOf(std::optional<double> percent);

struct PriceMove {
    QString number, name, model;
    QString oldPrice, newPrice, oldSale, newSale;  // plain decimals
    std::optional<double> percent;                 // none when the old price was 0
};

struct AddedPart {
    QString number, name, model, replacement;
    QString price, sale;
};

struct TextChange {
    QString number;
    QString column;  // EName, TName, Model, lAtNO
    QString before, after;
};

struct RunChanges {
    RunRecord run;
    std::vector<PriceMove> up, down;
    std::vector<AddedPart> added;
    std::vector<TextChange> texts;
    std::vector<ReportEntry> report;
    std::array<int64_t, kPriceBands> bands{};
};

// The changes of a run from its journal, the parts named as the product database names them
// now (a part gone since, as the run left it).
RunChanges ChangesOfRun(JournalStore& store, sql::Connection& connection, int64_t run);

}  // namespace velthorn::journal
