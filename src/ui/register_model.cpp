/*
 * Turns a register snapshot into table rows and filters them. RegisterModel holds the shared
 * snapshot plus texts derived from it by row number, so set_snapshot() replaces them all together
 * within one model reset. data() answers from these by role: words for display, typed values for
 * sorting, and row-wide values for the path, the search text and the pending state. RegisterFilter
 * sits on top and reads only those row-wide roles. Its search text and the rows' texts go through
 * the same folding, which is what makes a plain substring test enough.
 */
#include "ui/register_model.h"

#include "core/date_time.h"
#include "core/numbers.h"
#include "core/text_fold.h"
#include "ui/declaration_marks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <string_view>
#include <unordered_map>

namespace korvel::ui {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Works on the path's text alone, so it also serves files that could not be read.
QString file_name(const RegisterFile& file) {
    return QFileInfo(q(file.path)).fileName();
}

// Dates sort as yyyyMMdd; an empty one first.
qint64 date_key(const std::string& text) {
    const auto date = parse_date(text);
    // 14 May 2026 gives 2026 * 10000 + 5 * 100 + 14 = 20260514, so comparing the numbers compares
    // the dates. Text that does not parse gives 0, like an empty one.
    return date ? date->year() * 10000 + date->month() * 100 + date->day() : 0;
}

// One line for each declaration. Any document type other than "theory" is worded as practice, and
// a summary without declarations gives an empty text, hence no tooltip.
QString declarations_tooltip(const RegisterSummary& summary) {
    QStringList lines;
    for (const RegisterDeclaration& declaration : summary.declarations) {
        QString line = declaration.document_type == "theory" ? QStringLiteral("Θεωρητικά") : QStringLiteral("Πρακτικά");
        if (!declaration.category.empty()) {
            line += QLatin1Char(' ') + q(declaration.category);
        }
        lines << line + QStringLiteral(": ") + q(std::string(register_state_text(declaration.state)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString steps_tooltip(const RegisterSummary& summary) {
    QStringList lines;
    for (const RegisterStep& step : register_next_steps(summary)) {
        lines << q(register_step_text(step));
    }
    // With no steps left, the summary's own wording for the next step stands in, so the tooltip
    // agrees with the cell.
    return lines.isEmpty() ? q(register_next_step_text(summary)) : lines.join(QLatin1Char('\n'));
}

} // namespace

QString RegisterModel::column_key(int column) {
    // The position in this list is the Column value, so a new column needs its key at the same
    // place as in the enum. Changing an existing key loses the width remembered under it.
    static const QStringList keys = {
        QStringLiteral("last_name"),    QStringLiteral("first_name"),  QStringLiteral("protocols"),
        QStringLiteral("theory"),       QStringLiteral("last_theory"), QStringLiteral("practice"),
        QStringLiteral("declarations"), QStringLiteral("next_step"),   QStringLiteral("folder"),
        QStringLiteral("modified"),
    };
    return column >= 0 && column < keys.size() ? keys[column] : QString();
}

// With the school folder /office/school, a file in /office/school/2026 shows "school/2026" and one
// directly in the school folder shows "school". Without a known school folder the absolute folder
// is shown.
QString RegisterModel::shown_folder(const RegisterFile& file) const {
    const QString folder = QFileInfo(q(file.path)).absolutePath();
    if (!snapshot_ || snapshot_->folder.isEmpty()) {
        return QDir::toNativeSeparators(folder);
    }
    const QDir school(snapshot_->folder);
    const QString relative = school.relativeFilePath(folder);
    // A relative path that climbs upwards means the file lies outside the school folder, so its
    // full folder is shown.
    if (relative.startsWith(QLatin1String(".."))) {
        return QDir::toNativeSeparators(folder);
    }
    const QString name = school.dirName();
    return QDir::toNativeSeparators(relative == QLatin1String(".") ? name : name + QLatin1Char('/') + relative);
}

void RegisterModel::set_snapshot(std::shared_ptr<const RegisterSnapshot> snapshot) {
    // Everything up to endResetModel() leaves the snapshot and the per-row vectors out of step
    // with each other. Views and the proxy must not read the model in between.
    beginResetModel();
    // A file with the bytes it had keeps its search text: after a save, one row is folded again.
    std::unordered_map<std::string_view, std::size_t> old_rows;
    if (snapshot_) {
        for (std::size_t row = 0; row < snapshot_->files.size(); ++row) {
            old_rows.emplace(snapshot_->files[row].path, row);
        }
    }
    // Keeps the previous snapshot alive until the end of the method: the keys of old_rows are
    // views into its path strings, and its hashes are compared below.
    const std::shared_ptr<const RegisterSnapshot> old = std::move(snapshot_);
    std::vector<QString> old_search = std::move(search_);
    // Must come before the search texts are built, because shown_folder() reads the school folder
    // from snapshot_.
    snapshot_ = std::move(snapshot);
    search_.clear();
    // One empty vector per column. Empty means "not built yet" to data(), so clearing them here is
    // what discards the old sort texts.
    sort_text_.assign(COUNT, {});
    same_candidate_.assign(snapshot_ ? snapshot_->files.size() : 0, -1);
    if (snapshot_) {
        for (std::size_t group = 0; group < snapshot_->same_candidates.size(); ++group) {
            for (const std::size_t row : snapshot_->same_candidates[group].files) {
                // A row named by several groups keeps the last one.
                same_candidate_[row] = static_cast<int>(group);
            }
        }
        search_.reserve(snapshot_->files.size());
        for (const RegisterFile& file : snapshot_->files) {
            const auto kept = old_rows.find(file.path);
            // An empty hash proves nothing about the content, so such a file is always folded
            // again.
            if (kept != old_rows.end() && !file.sha256.empty() && old->files[kept->second].sha256 == file.sha256) {
                // The text is moved out, not copied, so an old row can give it once. This relies
                // on a path standing only once in a snapshot.
                search_.push_back(std::move(old_search[kept->second]));
                continue;
            }
            // The order of the parts matters, since the search looks for one unbroken piece of
            // text: surname, space, first name is found, first name before surname is not.
            std::string text = file.summary.last_name + " " + file.summary.first_name + " " +
                               file.summary.protocols_text() + " " + file_name(file).toStdString() + " " +
                               shown_folder(file).toStdString();
            search_.push_back(q(fold_text(text)));
        }
    }
    // The proxy filters and sorts anew after the reset and calls data() to do so, so all per-row
    // vectors must be complete by now.
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children. Without a snapshot the table is
// empty.
int RegisterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !snapshot_ ? 0 : static_cast<int>(snapshot_->files.size());
}

int RegisterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COUNT;
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::ToolTipRole) {
        if (section == DECLARATIONS) {
            return marks_legend();
        }
        if (section == NEXT_STEP) {
            return QStringLiteral("Τι μένει να γίνει για τον υποψήφιο· όλα τα βήματα στη συμβουλή κάθε γραμμής");
        }
        return {};
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // Same order as the Column enum, as in column_key().
    static const QStringList headers = {
        QStringLiteral("Επώνυμο"),
        QStringLiteral("Όνομα"),
        QStringLiteral("Πρωτόκολλα"),
        QStringLiteral("Θεωρητικά (ώρες)"),
        QStringLiteral("Τελευταίο θεωρητικό"),
        QStringLiteral("Πρακτικά (ώρες)"),
        QStringLiteral("Δηλώσεις"),
        QStringLiteral("Επόμενο βήμα"),
        QStringLiteral("Φάκελος"),
        QStringLiteral("Τροποποίηση"),
    };
    return section >= 0 && section < headers.size() ? QVariant(headers[section]) : QVariant();
}

// Roles are tried from the row-wide ones to those that depend on the column. A file with an error
// still has its row, and most columns then show a blank or the error instead of values from its
// summary.
QVariant RegisterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !snapshot_ || index.row() >= rowCount()) {
        return {};
    }
    const RegisterFile& file = snapshot_->files[static_cast<std::size_t>(index.row())];
    const RegisterSummary& s = file.summary;
    const bool unreadable = !file.error.empty();
    if (role == PATH_ROLE) {
        return q(file.path);
    }
    if (role == SEARCH_ROLE) {
        return search_[static_cast<std::size_t>(index.row())];
    }
    const int same = same_candidate_[static_cast<std::size_t>(index.row())];
    if (role == PENDING_ROLE) {
        // A file that cannot be read needs the office's attention as much as any step.
        return unreadable || !register_next_steps(s).empty();
    }
    if (role == Qt::ToolTipRole) {
        if (unreadable) {
            // For an unreadable file the reason takes the place of the tooltip in every column.
            return QString(QStringLiteral("Δεν διαβάστηκε: ") + q(file.error));
        }
        switch (index.column()) {
        case DECLARATIONS:
            return declarations_tooltip(s);
        case NEXT_STEP:
            return steps_tooltip(s);
        case FOLDER:
            return QDir::toNativeSeparators(QFileInfo(q(file.path)).absoluteFilePath());
        default:
            break;
        }
        // Columns without a tooltip of their own list all files of the same candidate, if there
        // are several.
        if (same < 0) {
            return {};
        }
        const SameCandidateFiles& group = snapshot_->same_candidates[static_cast<std::size_t>(same)];
        QStringList lines{q(group.text)};
        for (const std::size_t row : group.files) {
            lines << QDir::toNativeSeparators(q(snapshot_->files[row].path));
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (role == MARKS_ROLE) {
        return index.column() == DECLARATIONS && !unreadable ? marks_value(declaration_marks(s)) : QVariant();
    }
    // The proxy compares these values by their type, so numbers must stay numbers here. The theory
    // column sorts by the dated hours alone, not by the required ones.
    if (role == SORT_ROLE) {
        switch (index.column()) {
        case THEORY:
            return s.theory_dated;
        case LAST_THEORY:
            return date_key(s.last_theory_date);
        case PRACTICE:
            return s.practice_hours;
        case MODIFIED:
            return static_cast<qlonglong>(file.modified_ns);
        case DECLARATIONS:
            // By the words: the states sort together, where the marks alone would not tell them apart.
            return unreadable ? QString() : q(s.declarations_text()).toLower();
        default: {
            // Fills the whole column on the first request by asking this method for the display
            // text, which never asks for a sort value in turn, so the recursion ends after one
            // step. The cache changes inside a const method without a lock, so the model belongs
            // to one thread.
            std::vector<QString>& column = sort_text_[static_cast<std::size_t>(index.column())];
            if (column.empty()) {
                column.reserve(snapshot_->files.size());
                for (int row = 0; row < rowCount(); ++row) {
                    column.push_back(data(this->index(row, index.column()), Qt::DisplayRole).toString().toLower());
                }
            }
            return column[static_cast<std::size_t>(index.row())];
        }
        }
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case LAST_NAME:
        if (unreadable) {
            // The surname is unknown here, so the file name identifies the row.
            return QString(QStringLiteral("⚠ ") + file_name(file));
        }
        if (same >= 0) {
            return QStringLiteral("%1 (ίδιος υποψήφιος σε %2 αρχεία)")
                .arg(q(s.last_name))
                .arg(snapshot_->same_candidates[static_cast<std::size_t>(same)].files.size());
        }
        return q(s.last_name);
    case FIRST_NAME:
        return unreadable ? QString() : q(s.first_name);
    case PROTOCOLS:
        return q(s.protocols_text());
    case THEORY:
        return unreadable ? QString() : QStringLiteral("%1 / %2").arg(s.theory_dated).arg(s.theory_required);
    case LAST_THEORY:
        return q(s.last_theory_date);
    case PRACTICE: {
        if (unreadable) {
            return QString();
        }
        QString hours = q(fixed_decimals(s.practice_hours, 2));
        // Decimal comma for Greek readers: "12.50" becomes "12,50".
        return hours.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case DECLARATIONS: {
        if (unreadable) {
            return QString(QStringLiteral("Δεν διαβάστηκε: ") + q(file.error));
        }
        QStringList labels;
        for (const DeclarationMark& mark : declaration_marks(s)) {
            labels << mark.label;
        }
        return labels.join(QStringLiteral(", "));
    }
    case NEXT_STEP:
        return unreadable ? QStringLiteral("Το αρχείο δεν διαβάζεται") : q(register_next_step_text(s));
    case FOLDER:
        return shown_folder(file);
    case MODIFIED:
        if (file.unreadable_entry) {
            return QString();
        }
        // Nanoseconds to milliseconds: 1500000000 becomes 1500. The cell shows minutes in local
        // time, while sorting uses the full value, so files saved within the same minute still
        // keep their order.
        return QDateTime::fromMSecsSinceEpoch(file.modified_ns / 1000000).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    default:
        return {};
    }
}

void RegisterFilter::set_pending_only(bool pending_only) {
    if (pending_only == pending_only_) {
        return;
    }
    pending_only_ = pending_only;
    invalidateFilter();
}

void RegisterFilter::set_search(const QString& text) {
    // Comparing after folding means that an edit which folds to the same text does not filter the
    // rows again.
    const QString folded = QString::fromStdString(fold_text(text.toStdString()));
    if (folded == folded_) {
        return;
    }
    folded_ = folded;
    invalidateFilter();
}

// A row must pass both conditions. Column 0 is enough for the index, since the pending and search
// roles do not depend on the column.
bool RegisterFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    const QModelIndex index = sourceModel()->index(source_row, 0, source_parent);
    if (pending_only_ && !sourceModel()->data(index, RegisterModel::PENDING_ROLE).toBool()) {
        return false;
    }
    if (folded_.isEmpty()) {
        return true;
    }
    return sourceModel()->data(index, RegisterModel::SEARCH_ROLE).toString().contains(folded_);
}

} // namespace korvel::ui
