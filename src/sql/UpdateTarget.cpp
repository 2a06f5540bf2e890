#include "sql/UpdateTarget.h"

namespace velthorn::sql {

namespace {

// Reads a statement's words from the front: names (bare, or quoted by [], "" or ``), and
// expressions skipped to the next comma or keyword outside parentheses and quotes.
class Words {
  public:
    explicit Words(const QString& text) : text_(text) {}

    void SkipBlanks() {
        while (at_ < text_.size() && text_[at_].isSpace())
            ++at_;
    }
    bool AtEnd() {
        SkipBlanks();
        return at_ >= text_.size();
    }
    // The keyword `word` (any case), followed by a blank or the end.
    bool Keyword(const char* word) {
        SkipBlanks();
        const QLatin1String keyword(word);
        if (text_.mid(at_, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0) return false;
        const qsizetype after = at_ + keyword.size();
        if (after < text_.size() && !text_[after].isSpace()) return false;
        at_ = after;
        return true;
    }
    bool Char(QChar c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A name, unquoted; empty when there is none.
    QString Name() {
        SkipBlanks();
        if (at_ >= text_.size()) return QString();
        const QChar open = text_[at_];
        const QChar close = open == u'[' ? u']' : open;
        if (open == u'[' || open == u'"' || open == u'`') {
            const qsizetype end = text_.indexOf(close, at_ + 1);
            if (end < 0) return QString();
            const QString name = text_.mid(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return name;
        }
        const qsizetype start = at_;
        while (at_ < text_.size() && (text_[at_].isLetterOrNumber() || text_[at_] == u'_'))
            ++at_;
        return text_.mid(start, at_ - start);
    }
    // Skips an expression up to a comma, FROM or WHERE outside parentheses and quotes (or the
    // end). False when its quotes or parentheses do not close.
    bool SkipExpression() {
        int depth = 0;
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
                const QChar close = c == u'[' ? u']' : c;
                const qsizetype end = text_.indexOf(close, at_ + 1);
                if (end < 0) return false;
                at_ = end + 1;
                continue;
            }
            if (c == u'(') ++depth;
            if (c == u')' && --depth < 0) return false;
            if (depth == 0 && c == u',') return true;
            if (depth == 0 && c.isSpace()) {
                const qsizetype here = at_;
                if (Keyword("FROM") || Keyword("WHERE") || Keyword("RETURNING")) {
                    at_ = here;
                    return true;
                }
                at_ = here;
            }
            ++at_;
        }
        return depth == 0;
    }

  private:
    const QString& text_;
    qsizetype at_ = 0;
};

}  // namespace

std::optional<UpdateTarget> UpdateTargetOf(const QString& sql) {
    // A comment may hold anything, a quote among it: not read.
    if (sql.contains(QLatin1String("--")) || sql.contains(QLatin1String("/*"))) return std::nullopt;
    Words words(sql);
    if (!words.Keyword("UPDATE")) return std::nullopt;
    if (words.Keyword("OR")) {
        // UPDATE OR REPLACE, ROLLBACK, ...: a conflict clause.
        if (words.Name().isEmpty()) return std::nullopt;
    }
    UpdateTarget target;
    target.table = words.Name();
    if (words.Char(u'.')) target.table = words.Name();  // schema.table: the table
    if (target.table.isEmpty() || !words.Keyword("SET")) return std::nullopt;
    do {
        const QString column = words.Name();
        if (column.isEmpty() || !words.Char(u'=')) return std::nullopt;
        target.columns << column;
        if (!words.SkipExpression()) return std::nullopt;
    } while (words.Char(u','));
    if (!words.AtEnd() && !words.Keyword("FROM") && !words.Keyword("WHERE") &&
        !words.Keyword("RETURNING")) {
        return std::nullopt;
    }
    return target;
}

}  // namespace velthorn::sql
