#pragma once

// The register's list as a table: one row per project file, sortable by any column (numbers,
// dates and times by their value), filtered as the user types, accent- and case-insensitively,
// over names, protocol numbers, file names and folder names, and to the candidates with
// something left to do. The declarations come as marks (declaration_marks.h) with their words
// in the tooltip; the folder is shown from the school's folder down, whole in the tooltip. The
// rows of one candidate held by several files say so by the surname.

#include "ui/school_register.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <memory>
#include <string>
#include <vector>

namespace korvel::ui {

class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        LAST_NAME,
        FIRST_NAME,
        PROTOCOLS,
        THEORY,
        LAST_THEORY,
        PRACTICE,
        DECLARATIONS,
        NEXT_STEP,
        FOLDER,
        MODIFIED,
        COUNT
    };
    static constexpr int SORT_ROLE = Qt::UserRole;
    static constexpr int PATH_ROLE = Qt::UserRole + 1;
    static constexpr int SEARCH_ROLE = Qt::UserRole + 2;
    static constexpr int MARKS_ROLE = Qt::UserRole + 3;   // the declarations' marks (marks_value)
    static constexpr int PENDING_ROLE = Qt::UserRole + 4; // bool: something is left to do
    // A name for each column that stays when columns are added: the key of its remembered width.
    static QString column_key(int column);

    using QAbstractTableModel::QAbstractTableModel;

    void set_snapshot(std::shared_ptr<const RegisterSnapshot> snapshot);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The folder as the list shows it: the school folder's name and the subfolders under it.
    QString shown_folder(const RegisterFile& file) const;

    std::shared_ptr<const RegisterSnapshot> snapshot_;
    std::vector<QString> search_; // folded names, protocol numbers, file and folder names of each row
    // Of each row: the duplicate (same_candidates) it belongs to, or -1.
    std::vector<int> same_candidate_;
    // The lower-case text a text column sorts by, made for every row the first time the column is
    // sorted after a new picture: a sort of thousands of rows asks for it tens of thousands of times.
    mutable std::vector<std::vector<QString>> sort_text_;
};

// Keeps the rows whose folded text holds the folded search text.
class RegisterFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void set_search(const QString& text);
    void set_pending_only(bool pending_only);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString folded_;
    bool pending_only_ = false;
};

} // namespace korvel::ui
