#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"

namespace korvel::helper {

// Saving the certified PDF arrives with its own file; until then a run ends clearly at that step.
std::filesystem::path KyvraAutomation::save_verified_pdf() {
    throw AutomationError("Η αποθήκευση του ψηφιακά βεβαιωμένου PDF δεν είναι ακόμη διαθέσιμη σε αυτή την έκδοση.");
}

} // namespace korvel::helper
