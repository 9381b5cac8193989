#include "ui/register_model.h"

#include "core/date_time.h"
#include "core/numbers.h"
#include "core/text_fold.h"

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

QString file_name(const RegisterFile& file) {
    return QFileInfo(q(file.path)).fileName();
}

// Dates sort as yyyyMMdd; an empty one first.
qint64 date_key(const std::string& text) {
    const auto date = parse_date(text);
    return date ? date->year() * 10000 + date->month() * 100 + date->day() : 0;
}

} // namespace

void RegisterModel::set_snapshot(std::shared_ptr<const RegisterSnapshot> snapshot) {
    beginResetModel();
    // A file with the bytes it had keeps its search text: after a save, one row is folded again.
    std::unordered_map<std::string_view, std::size_t> old_rows;
    if (snapshot_) {
        for (std::size_t row = 0; row < snapshot_->files.size(); ++row) {
            old_rows.emplace(snapshot_->files[row].path, row);
        }
    }
    const std::shared_ptr<const RegisterSnapshot> old = std::move(snapshot_);
    std::vector<QString> old_search = std::move(search_);
    snapshot_ = std::move(snapshot);
    search_.clear();
    sort_text_.assign(COUNT, {});
    same_candidate_.assign(snapshot_ ? snapshot_->files.size() : 0, -1);
    if (snapshot_) {
        for (std::size_t group = 0; group < snapshot_->same_candidates.size(); ++group) {
            for (const std::size_t row : snapshot_->same_candidates[group].files) {
                same_candidate_[row] = static_cast<int>(group);
            }
        }
        search_.reserve(snapshot_->files.size());
        for (const RegisterFile& file : snapshot_->files) {
            const auto kept = old_rows.find(file.path);
            if (kept != old_rows.end() && !file.sha256.empty() && old->files[kept->second].sha256 == file.sha256) {
                search_.push_back(std::move(old_search[kept->second]));
                continue;
            }
            std::string text = file.summary.last_name + " " + file.summary.first_name + " " +
                               file.summary.protocols_text() + " " + file_name(file).toStdString();
            search_.push_back(q(fold_text(text)));
        }
    }
    endResetModel();
}

int RegisterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !snapshot_ ? 0 : static_cast<int>(snapshot_->files.size());
}

int RegisterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COUNT;
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const QStringList headers = {
        QStringLiteral("Επώνυμο"),
        QStringLiteral("Όνομα"),
        QStringLiteral("Πρωτόκολλα"),
        QStringLiteral("Θεωρητικά (ώρες)"),
        QStringLiteral("Τελευταίο θεωρητικό"),
        QStringLiteral("Πρακτικά (ώρες)"),
        QStringLiteral("Δηλώσεις"),
        QStringLiteral("Φάκελος"),
        QStringLiteral("Τροποποίηση"),
    };
    return section >= 0 && section < headers.size() ? QVariant(headers[section]) : QVariant();
}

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
    if (role == Qt::ToolTipRole && unreadable) {
        return QString(QStringLiteral("Δεν διαβάστηκε: ") + q(file.error));
    }
    if (role == Qt::ToolTipRole && same >= 0) {
        const SameCandidateFiles& group = snapshot_->same_candidates[static_cast<std::size_t>(same)];
        QStringList lines{q(group.text)};
        for (const std::size_t row : group.files) {
            lines << QDir::toNativeSeparators(q(snapshot_->files[row].path));
        }
        return lines.join(QLatin1Char('\n'));
    }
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
        default: {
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
        return hours.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case DECLARATIONS:
        return unreadable ? QString(QStringLiteral("Δεν διαβάστηκε: ") + q(file.error)) : q(s.declarations_text());
    case FOLDER:
        return QDir::toNativeSeparators(QFileInfo(q(file.path)).absolutePath());
    case MODIFIED:
        if (file.unreadable_entry) {
            return QString();
        }
        return QDateTime::fromMSecsSinceEpoch(file.modified_ns / 1000000).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    default:
        return {};
    }
}

void RegisterFilter::set_search(const QString& text) {
    const QString folded = QString::fromStdString(fold_text(text.toStdString()));
    if (folded == folded_) {
        return;
    }
    folded_ = folded;
    invalidateFilter();
}

bool RegisterFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (folded_.isEmpty()) {
        return true;
    }
    const QModelIndex index = sourceModel()->index(source_row, 0, source_parent);
    return sourceModel()->data(index, RegisterModel::SEARCH_ROLE).toString().contains(folded_);
}

} // namespace korvel::ui
