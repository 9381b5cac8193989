#include "exporter/register_declarations.h"

#include "exporter/document_registry.h"

namespace korvel {

namespace {

// The register's word for a declaration: the state's own name, except that a declaration that
// matches the project says how far it went (certified, uploaded) or else "current".
std::string state_word(DocumentState state, const GeneratedDocumentRecord* record) {
    if (state != DocumentState::Ready && state != DocumentState::Invalid) {
        return std::string(document_state_name(state));
    }
    if (record != nullptr && (record->workflow_status == "uploaded" || record->workflow_status == "certified")) {
        return record->workflow_status;
    }
    return "current";
}

} // namespace

std::vector<RegisterDeclaration> register_declarations(const Project& project) {
    const GeneratedDocumentRegistry registry = GeneratedDocumentRegistry::from_json(project.generated_documents);
    std::vector<RegisterDeclaration> declarations;
    for (const std::string_view type : {THEORY_DOCUMENT, PRACTICE_DOCUMENT}) {
        const std::vector<DocumentDescriptor> descriptors = document_descriptors(project, type);
        // Legacy entries (without a key) count only for a project of one document, as on the buttons.
        const bool allow_legacy = descriptors.size() == 1;
        for (const DocumentDescriptor& descriptor : descriptors) {
            const DocumentStateResult result =
                generated_document_state(registry, type, descriptor.key, descriptor.project, false, allow_legacy);
            declarations.push_back({std::string(type), descriptor.category, state_word(result.state, result.record)});
        }
    }
    return declarations;
}

RegisterFileContent read_register_file(const FileBytes& file, const std::string& path) {
    return read_register_content(file, path, register_declarations);
}

} // namespace korvel
