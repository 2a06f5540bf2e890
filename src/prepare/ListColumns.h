#pragma once
// The list columns a supplier's file can fill, by their own names. FPartNew is not among them: it
// is always made from PartNew.
#include <QString>
#include <array>
#include <optional>

namespace velthorn::prepare {

enum class ListColumn {
    Kind,
    PartNO,
    PartNew,
    lKind,
    lAtNO,
    AKind,
    AltNO,
    EName,
    TName,
    Model,
    Import,
    Price,
    Sale
};

inline constexpr std::array<ListColumn, 13> kListColumns = {
    ListColumn::Kind,  ListColumn::PartNO, ListColumn::PartNew, ListColumn::lKind,
    ListColumn::lAtNO, ListColumn::AKind,  ListColumn::AltNO,   ListColumn::EName,
    ListColumn::TName, ListColumn::Model,  ListColumn::Import,  ListColumn::Price,
    ListColumn::Sale,
};

QString ColumnName(ListColumn column);
// The column of that name, case ignored.
std::optional<ListColumn> ColumnNamed(const QString& name);

}  // namespace velthorn::prepare
