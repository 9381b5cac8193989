#pragma once

// The program's data folder and the folders and files inside it. Each folder is created, with
// any missing parents, whenever its path is asked for. The folder follows the environment
// (LOCALAPPDATA on Windows, XDG_DATA_HOME elsewhere), so tests point it at a temporary folder.

#include <QString>

namespace korvel {

// <LOCALAPPDATA or ~/AppData/Local>/Tavrin on Windows, <XDG_DATA_HOME or ~/.local/share>/Tavrin
// elsewhere. Absolute.
QString app_data_dir();
// <data folder>/documents: stored copies of the source DEE PDFs.
QString documents_dir();
// <data folder>/documents/generated: stored copies of the generated declarations.
QString generated_documents_dir();
// <data folder>/register: the school register's index, one database per folder of projects.
QString register_index_dir();
// <data folder>/settings.json
QString settings_path();

} // namespace korvel
