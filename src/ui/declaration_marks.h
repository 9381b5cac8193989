#pragma once

// The register's declarations at a glance: each declaration a short mark ("Θ B", "Π A1") on a
// colour of its state, the full words in the cell's tooltip. The colours carry the state; the
// marks keep their order (theory before practice, as the declarations are listed), so a row reads
// left to right as the candidate's road.

#include "core/register_summary.h"

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>

#include <vector>

namespace korvel::ui {

struct DeclarationMark {
    QString label; // "Θ B"
    QString state; // "none", "current", "stale", "certified", "uploaded", "missing" or "altered"
};

std::vector<DeclarationMark> declaration_marks(const RegisterSummary& summary);
// As a model role carries them: a list of {label, state} string lists.
QVariant marks_value(const std::vector<DeclarationMark>& marks);
std::vector<DeclarationMark> marks_from_value(const QVariant& value);

// The mark's background and text for a state; missing and altered share the alarm colour, and an
// unknown state takes that of "none".
QColor mark_background(const QString& state);
QColor mark_text_colour(const QString& state);

// What the colours mean, as rich text for the column header's tooltip.
QString marks_legend();

// Draws the marks of a cell whose `marks_role` holds them; a cell without marks (an unreadable
// file's reason) is drawn as plain text.
class DeclarationMarksDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DeclarationMarksDelegate(int marks_role, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where each mark lies in a cell of `cell` drawn with the font `font`.
    static std::vector<QRect> mark_rects(const std::vector<DeclarationMark>& marks, const QRect& cell,
                                         const QFont& font);

private:
    int marks_role_;
};

} // namespace korvel::ui
