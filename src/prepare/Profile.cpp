/*
 * Writes and reads a supplier's profile as an INI file. ProfileText builds the file's text by
 * hand, quoting each value so that QSettings gives it back as written, and WriteProfile hands that
 * text to an OutputFile opened before the write and committed after it. ReadProfile first checks
 * that the file exists and parses. It then refuses any section other than [source] and [columns]
 * and any key outside a section. Last, it checks each key and value in turn and raises a
 * VelthornError naming the path at the first wrong one. Section names and [source] keys are
 * matched regardless of case.
 */
#include "prepare/Profile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "base/Error.h"
#include "base/OutputFile.h"

namespace velthorn::prepare {

namespace {

// QSettings reads an unquoted value holding commas as a list of strings ("decimal=," is two
// empty strings): put back together, it is the text of the line.
QString TextOf(const QVariant& value) {
    // Any other variant is taken in its string form; a quoted value is already one string.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

// A value as the INI reader gives it back: quoted when it holds what the reader would take for a
// comment, a list, an escape or a key; a leading '@' (the reader's mark of a typed value) doubled.
QString IniValue(const QString& value) {
    // A value holding any one of comma, semicolon, double quote, backslash, equals or hash is
    // quoted whole.
    static const QString kSpecial = QStringLiteral(",;\"\\=#");
    bool quote = false;
    for (QChar c : value)
        quote = quote || kSpecial.contains(c);
    QString written = value;
    // The '@' is doubled before any quoting, so "@x" is written as @@x, and without quotes when
    // nothing else in it is special.
    if (written.startsWith(u'@')) written.prepend(u'@');
    if (!quote) return written;
    // Backslashes are escaped before quotes, so the backslash put in front of each quote is not
    // doubled again: a"b is written as "a\"b".
    written.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + written + u'"';
}

}  // namespace

QByteArray ProfileText(const Profile& profile) {
    // [source] and heading_row are always written, sheet and encoding only when set, and decimal
    // always.
    QString text = QStringLiteral("[source]\n");
    if (!profile.sheet.isEmpty())
        text += QStringLiteral("sheet=") + IniValue(profile.sheet) + u'\n';
    text += QStringLiteral("heading_row=%1\n").arg(profile.headingRow);
    if (profile.encoding) {
        // The encoding name goes in without IniValue, so it is never quoted.
        text += QStringLiteral("encoding=") + office::EncodingName(*profile.encoding) + u'\n';
    }
    // The decimal is a single character, and ',' is special, so a decimal comma is written as
    // decimal=",".
    text += QStringLiteral("decimal=") + IniValue(QString(profile.decimal)) + u'\n';
    text += QStringLiteral("[columns]\n");
    for (const auto& [column, heading] : profile.headings)
        text += ColumnName(column) + u'=' + IniValue(heading.simplified()) + u'\n';
    return text.toUtf8();
}

void WriteProfile(const QString& path, const Profile& profile) {
    OutputFile file(path);
    file.Open();
    file.device().write(ProfileText(profile));
    file.Commit();
}

Profile ReadProfile(const QString& path) {
    // Checked first because QSettings reads a missing file as an empty profile and reports no
    // error.
    if (!QFileInfo(path).isFile()) {
        throw VelthornError(QStringLiteral("the profile %1 is not there").arg(path));
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        throw VelthornError(
            QStringLiteral("the profile %1 does not read as an INI file").arg(path));
    }
    const auto wrong = [&path](const QString& what) {
        return VelthornError(QStringLiteral("the profile %1: %2").arg(path, what));
    };
    Profile profile;
    // The section names are checked before any value is read, so an unknown section is reported
    // ahead of a wrong key.
    for (const QString& group : settings.childGroups()) {
        if (group.compare(QStringLiteral("source"), Qt::CaseInsensitive) != 0 &&
            group.compare(QStringLiteral("columns"), Qt::CaseInsensitive) != 0) {
            throw wrong(QStringLiteral("unknown section [%1]; the sections are [source] and "
                                       "[columns]")
                            .arg(group));
        }
    }
    // Keys standing before the first section header show up at the top level.
    if (!settings.childKeys().isEmpty()) {
        throw wrong(
            QStringLiteral("%1 stands outside a section").arg(settings.childKeys().first()));
    }
    for (const QString& group : settings.childGroups()) {
        settings.beginGroup(group);
        const bool source = group.compare(QStringLiteral("source"), Qt::CaseInsensitive) == 0;
        for (const QString& key : settings.childKeys()) {
            // Values are trimmed. An empty [columns] value is kept as an empty heading, which
            // means the file has no such column.
            const QString value = TextOf(settings.value(key)).trimmed();
            // The lowered name is used only to match the [source] keys; [columns] keys go to
            // ColumnNamed exactly as written.
            const QString name = key.toLower();
            if (!source) {
                const std::optional<ListColumn> column = ColumnNamed(key);
                if (!column) {
                    QStringList names;
                    for (ListColumn known : kListColumns)
                        names << ColumnName(known);
                    throw wrong(QStringLiteral("[columns] %1 is no list column; the columns are %2")
                                    .arg(key, names.join(QStringLiteral(", "))));
                }
                profile.headings[*column] = value;
            } else if (name == u"sheet") {
                profile.sheet = value;
            } else if (name == u"heading_row") {
                bool ok = false;
                // toInt fails on anything that is not an integer. A value of 0 or below is refused
                // as well.
                profile.headingRow = value.toInt(&ok);
                if (!ok || profile.headingRow < 1) {
                    throw wrong(QStringLiteral("heading_row=%1 is no row number").arg(value));
                }
            } else if (name == u"encoding") {
                profile.encoding = office::EncodingNamed(value);
                if (!profile.encoding) {
                    throw wrong(QStringLiteral("encoding=%1 is not one of %2")
                                    .arg(value, office::EncodingNames()));
                }
            } else if (name == u"decimal") {
                // Only exactly "," or "." is taken. An unquoted decimal=, arrives as two empty
                // strings, which TextOf joins back into ",".
                if (value != u"," && value != u".") {
                    throw wrong(QStringLiteral("decimal=%1: give , or .").arg(value));
                }
                profile.decimal = value.front();
            } else {
                throw wrong(QStringLiteral("[source] %1 is unknown; the keys are sheet, "
                                           "heading_row, encoding and decimal")
                                .arg(key));
            }
        }
        // The group is closed so that the next beginGroup is taken from the top level.
        settings.endGroup();
    }
    return profile;
}

}  // namespace velthorn::prepare
