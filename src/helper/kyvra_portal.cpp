#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"

namespace korvel::helper {

// The portal steps arrive with the Pro upload; until then a run that wants them ends clearly.
bool KyvraAutomation::upload_to_candidate(const std::filesystem::path&, const std::string&) {
    throw AutomationError("Η μεταφόρτωση στον μαθητή δεν είναι ακόμη διαθέσιμη σε αυτή την έκδοση.");
}

} // namespace korvel::helper
