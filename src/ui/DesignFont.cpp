#include "ui/DesignFont.h"

#include <QStringList>

namespace velthorn {

QFont DesignFont(double points, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where that face is missing, a Thai face renders the captions: Windows' own (Tahoma,
    // Leelawadee UI), or the TLWG faces of Linux (fonts-thai-tlwg, which Wine finds as well).
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("Leelawadee UI"), QStringLiteral("Loma"),
                      QStringLiteral("Garuda"), QStringLiteral("Tlwg Typo")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace velthorn
