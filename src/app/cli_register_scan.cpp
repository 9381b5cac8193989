#include "app/cli_register_scan.h"

#include "app/cli_registry.h"
#include "exporter/register_declarations.h"

#include <QString>

namespace korvel::cli {

RegisterRefresh refresh_register_folder(const std::string& folder) {
    RegisterRefresh refresh = RegisterIndex(QString::fromStdString(folder)).refresh(read_register_file);
    if (!refresh.folder_error.empty()) {
        throw InputError(refresh.folder_error);
    }
    if (!refresh.index_error.empty()) {
        // The listing is whole without the index; the user learns once that it was not kept.
        print_error(refresh.index_error);
    }
    return refresh;
}

} // namespace korvel::cli
