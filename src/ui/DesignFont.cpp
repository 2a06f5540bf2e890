#include "ui/DesignFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace velthorn {

namespace {

// The design's face first. Windows has it as a bitmap face, and so has Wine, whose bitmap draws
// Thai without its upper and lower vowels and tone marks: only a scalable face is taken. Then
// Windows' own Thai faces, then the TLWG faces of Linux (fonts-thai-tlwg, which Wine finds too).
const QStringList kDesignOrder = {
    QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
    QStringLiteral("Tahoma"),        QStringLiteral("Leelawadee UI"),
    QStringLiteral("Leelawadee"),    QStringLiteral("Loma"),
    QStringLiteral("Garuda"),        QStringLiteral("Waree"),
    QStringLiteral("Sawasdee"),      QStringLiteral("Norasi"),
    QStringLiteral("Tlwg Typo"),     QStringLiteral("Tlwg Typist")};

bool Usable(const QString& face) {
    return !QFontDatabase::isPrivateFamily(face) && QFontDatabase::isSmoothlyScalable(face);
}

// Thai with the marks that reach highest and lowest: stacked vowels and tone marks, the lower
// vowels and the letters that descend.
const QString kTallestThai = QStringLiteral("ลำดับ น้ำมัน ปั๊ม ผู้ กิ่ง รุ่น ฎฐญฤๅ ราคาใหม่");

QFont FontOf(QStringList faces, double points, bool bold) {
    // Without any Thai face the platform picks by the names, as designed.
    if (faces.isEmpty()) faces = kDesignOrder;
    QFont font(faces.first());
    font.setFamilies(faces);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

const QStringList& ThaiFaces() {
    static const QStringList faces = [] {
        const QStringList thai = QFontDatabase::families(QFontDatabase::Thai);
        QStringList found;
        for (const QString& face : kDesignOrder) {
            const auto at = std::find_if(thai.begin(), thai.end(), [&](const QString& family) {
                return family.compare(face, Qt::CaseInsensitive) == 0;
            });
            if (at != thai.end() && Usable(*at)) found << *at;
        }
        for (const QString& face : thai) {
            if (!found.contains(face) && Usable(face)) found << face;
        }
        return found;
    }();
    return faces;
}

// A face's line height often leaves room it never inks: what counts is the ink, centred in the
// box as the grid centres its cells.
bool InkFits(const QFont& font, int pixels) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(kTallestThai);  // from the baseline
    const double baseline = (pixels - metrics.height()) / 2.0 + metrics.ascent();
    return baseline + ink.top() >= 0 && baseline + ink.bottom() <= pixels - 1;
}

QFont DesignFont(double points, bool bold) {
    return FontOf(ThaiFaces(), points, bold);
}

QFont DesignFontWithin(double points, bool bold, int pixels) {
    const QStringList& faces = ThaiFaces();
    for (qsizetype i = 0; i < faces.size(); ++i) {
        if (!InkFits(FontOf({faces[i]}, points, bold), pixels)) continue;
        // The faces after it stand in for characters it lacks.
        return FontOf(faces.mid(i) + faces.mid(0, i), points, bold);
    }
    return DesignFont(points, bold);
}

}  // namespace velthorn
