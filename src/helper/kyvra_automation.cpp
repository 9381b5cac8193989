// Stand-in for the certification run until the run itself lands in this file: the factory exists
// so that the helper window links, and a run started with it ends at once with a clear message.

#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"

namespace korvel::helper {

namespace {

class UnavailableRun : public AutomationRun {
public:
    AutomationResult run() override {
        throw AutomationError("Η ψηφιακή βεβαίωση δεν είναι ακόμη διαθέσιμη σε αυτή την έκδοση.");
    }
    std::shared_ptr<webdriver::Session> driver() const override { return nullptr; }
};

} // namespace

std::unique_ptr<AutomationRun> make_kyvra_automation(AutomationInputs) {
    return std::make_unique<UnavailableRun>();
}

} // namespace korvel::helper
