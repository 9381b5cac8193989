/*
 * Turns a register summary into short coloured marks and draws them in item view cells.
 * declaration_marks builds label and state pairs, marks_value packs them into a QVariant for a
 * model role, and the delegate unpacks them with marks_from_value when it paints or measures a
 * cell. A single colour table serves the painted marks and the tooltip legend, so the two agree.
 * Painting and measuring share the spacing constants and must change together, or marks would no
 * longer fit the width asked for.
 */
#include "ui/declaration_marks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace korvel::ui {

namespace {

constexpr int CELL_MARGIN = 4;
constexpr int MARK_PADDING = 6;
constexpr int MARK_GAP = 4;
constexpr int MARK_INSET = 3; // above and below the mark, inside the row

struct StateColours {
    const char* state;
    QColor background;
    QColor text;
    const char* meaning;
};

// The order matters twice: marks_legend lists the states in it, and colours_of falls back to the
// first entry, so "none" must stay in front.
const std::vector<StateColours>& state_colours() {
    static const std::vector<StateColours> colours = {
        {"none", QColor(0xe2, 0xe8, 0xf0), QColor(0x33, 0x41, 0x55), "δεν έχει δημιουργηθεί"},
        {"current", QColor(0xdb, 0xea, 0xfe), QColor(0x1e, 0x3a, 0x8a), "τρέχουσα, για βεβαίωση"},
        {"stale", QColor(0xfe, 0xf3, 0xc7), QColor(0x92, 0x40, 0x0e), "χρειάζεται νέα δημιουργία"},
        {"certified", QColor(0xed, 0xe9, 0xfe), QColor(0x5b, 0x21, 0xb6), "βεβαιωμένη, για ανέβασμα"},
        {"uploaded", QColor(0xdc, 0xfc, 0xe7), QColor(0x16, 0x65, 0x34), "ανέβηκε στον μαθητή"},
        {"missing", QColor(0xfe, 0xe2, 0xe2), QColor(0xb9, 0x1c, 0x1c), "το αρχείο λείπει ή τροποποιήθηκε"},
    };
    return colours;
}

const StateColours& colours_of(const QString& state) {
    // "altered" has no row of its own. It borrows that of "missing", whose meaning text covers
    // both, and so the legend shows one line for the two.
    const QString key = state == QLatin1String("altered") ? QStringLiteral("missing") : state;
    for (const StateColours& c : state_colours()) {
        if (key == QLatin1String(c.state)) {
            return c;
        }
    }
    return state_colours().front();
}

} // namespace

std::vector<DeclarationMark> declaration_marks(const RegisterSummary& summary) {
    std::vector<DeclarationMark> marks;
    marks.reserve(summary.declarations.size());
    for (const RegisterDeclaration& declaration : summary.declarations) {
        // Any document type other than "theory" is labelled Π. With category "B" a theory
        // declaration reads "Θ B"; with an empty category the letter stands alone, without a
        // trailing space.
        QString label = declaration.document_type == "theory" ? QStringLiteral("Θ") : QStringLiteral("Π");
        if (!declaration.category.empty()) {
            label += QLatin1Char(' ') + QString::fromStdString(declaration.category);
        }
        marks.push_back({label, QString::fromStdString(declaration.state)});
    }
    return marks;
}

QVariant marks_value(const std::vector<DeclarationMark>& marks) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(marks.size()));
    for (const DeclarationMark& mark : marks) {
        // Plain Qt lists need no metatype registration for DeclarationMark. The label comes first
        // and the state second, the order marks_from_value reads back.
        list.push_back(QStringList{mark.label, mark.state});
    }
    return list;
}

std::vector<DeclarationMark> marks_from_value(const QVariant& value) {
    std::vector<DeclarationMark> marks;
    // A role without data, or holding something that is no list, gives an empty list here and so
    // no marks. Items that are not exactly a pair are skipped.
    for (const QVariant& item : value.toList()) {
        const QStringList pair = item.toStringList();
        if (pair.size() == 2) {
            marks.push_back({pair[0], pair[1]});
        }
    }
    return marks;
}

QColor mark_background(const QString& state) {
    return colours_of(state).background;
}

QColor mark_text_colour(const QString& state) {
    return colours_of(state).text;
}

QString marks_legend() {
    QString legend = QStringLiteral("<b>Δηλώσεις</b>: Θ θεωρητικά, Π πρακτικά, με την κατηγορία<br>");
    for (const StateColours& c : state_colours()) {
        legend += QStringLiteral("<span style=\"background-color:%1; color:%2\">&nbsp;Θ B&nbsp;</span> %3<br>")
                      .arg(c.background.name(), c.text.name(), QString::fromUtf8(c.meaning));
    }
    return legend;
}

DeclarationMarksDelegate::DeclarationMarksDelegate(int marks_role, QObject* parent)
    : QStyledItemDelegate(parent), marks_role_(marks_role) {}

std::vector<QRect> DeclarationMarksDelegate::mark_rects(const std::vector<DeclarationMark>& marks, const QRect& cell,
                                                        const QFont& font) {
    const QFontMetrics metrics(font);
    // The mark is the font height plus 4, unless the row is too low. With a cell 30 high and a
    // font of 16, min(24, 20) gives 20 and the mark starts 5 below the cell's top; a cell 22 high
    // limits it to 16.
    const int height = std::min(cell.height() - 2 * MARK_INSET, metrics.height() + 4);
    const int top = cell.top() + (cell.height() - height) / 2;
    std::vector<QRect> rects;
    int x = cell.left() + CELL_MARGIN;
    for (const DeclarationMark& mark : marks) {
        const int width = metrics.horizontalAdvance(mark.label) + 2 * MARK_PADDING;
        rects.emplace_back(x, top, width, height);
        x += width + MARK_GAP;
    }
    return rects;
}

void DeclarationMarksDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const std::vector<DeclarationMark> marks = marks_from_value(index.data(marks_role_));
    if (marks.empty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared the style still draws the background, selection and focus of the cell,
    // but no words under the marks.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The painter is shared with the other cells of the view, so the hint, font, pen and brush set
    // below are restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(opt.font);
    const std::vector<QRect> rects = mark_rects(marks, opt.rect, opt.font);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark_background(marks[i].state));
        painter->drawRoundedRect(rects[i], 4, 4);
        painter->setPen(mark_text_colour(marks[i].state));
        painter->drawText(rects[i], Qt::AlignCenter, marks[i].label);
    }
    painter->restore();
}

QSize DeclarationMarksDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::vector<DeclarationMark> marks = marks_from_value(index.data(marks_role_));
    if (marks.empty()) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // The invalid index keeps the cell's own text and size hint out of the base size, which then
    // supplies only a minimum height.
    QSize size = QStyledItemDelegate::sizeHint(option, QModelIndex());
    const QFontMetrics metrics(option.font);
    // Each mark below adds a gap, and the last one needs none, so one gap is taken off beforehand.
    // Labels 20 and 24 wide give 4 + 36 + 40 = 80, which matches mark_rects: 4 + 32 + 4 + 36, and
    // a right margin of 4.
    int width = 2 * CELL_MARGIN - MARK_GAP;
    for (const DeclarationMark& mark : marks) {
        width += metrics.horizontalAdvance(mark.label) + 2 * MARK_PADDING + MARK_GAP;
    }
    size.setWidth(width);
    size.setHeight(std::max(size.height(), metrics.height() + 4 + 2 * MARK_INSET));
    return size;
}

} // namespace korvel::ui
