// What the register says is left to do for a candidate, from the row it keeps: the theory dates,
// the practice lessons, and each declaration's next step from its state.
#include "core/register_summary.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// The braces fill the members of RegisterDeclaration by position, so these two helpers depend on
// the order type, category, state.
RegisterDeclaration theory(const std::string& category, const std::string& state) {
    return {"theory", category, state};
}

RegisterDeclaration practice(const std::string& category, const std::string& state) {
    return {"practice", category, state};
}

// One row of the table: the figures and declarations that go into a RegisterSummary, and the texts
// expected from it. An empty steps list means that nothing is left to do.
struct StepCase {
    const char* name;
    int theory_dated;
    int theory_required;
    double practice_hours;
    std::vector<RegisterDeclaration> declarations;
    std::vector<std::string> steps; // every step's text, in order
};

std::vector<std::string> texts(const RegisterSummary& summary) {
    std::vector<std::string> result;
    for (const RegisterStep& step : register_next_steps(summary)) {
        result.push_back(register_step_text(step));
    }
    return result;
}

} // namespace

// Missing theory dates come first, as required less dated (24 - 20 = 4), then at most one step per
// declaration, in the order given. The state picks the step: current is to be certified, certified
// to be uploaded, and stale, missing or altered to be created again, while uploaded gives none.
TEST(RegisterNextSteps, FollowTheRoadOfEachDeclaration) {
    // A practice declaration in state "none" also depends on the hours: with 0 the step is to
    // enter the lessons, with 3.5 it is to create the declaration. In the case with two protocols
    // the uploaded theory declaration drops out and the other three keep their order.
    const std::vector<StepCase> cases = {
        {"new candidate, nothing dated",
         0,
         24,
         0,
         {theory("B", "none"), practice("B", "none")},
         {"Ημερομηνίες θεωρητικών: λείπουν 24", "Δήλωση θεωρητικών B: δημιουργία", "Πρακτικά μαθήματα B: καταχώριση"}},
        {"some dates missing",
         20,
         24,
         0,
         {theory("B", "none")},
         {"Ημερομηνίες θεωρητικών: λείπουν 4", "Δήλωση θεωρητικών B: δημιουργία"}},
        {"theory dated, practice typed",
         24,
         24,
         3.5,
         {theory("B", "none"), practice("B", "none")},
         {"Δήλωση θεωρητικών B: δημιουργία", "Δήλωση πρακτικών B: δημιουργία"}},
        {"written, to certify", 24, 24, 0, {theory("B", "current")}, {"Δήλωση θεωρητικών B: βεβαίωση"}},
        {"certified, to upload", 24, 24, 0, {theory("B", "certified")}, {"Δήλωση θεωρητικών B: ανέβασμα στον μαθητή"}},
        {"project changed after writing", 24, 24, 0, {theory("B", "stale")}, {"Δήλωση θεωρητικών B: νέα δημιουργία"}},
        {"stored copy gone", 24, 24, 0, {theory("B", "missing")}, {"Δήλωση θεωρητικών B: νέα δημιουργία"}},
        {"stored copy altered", 24, 24, 0, {theory("B", "altered")}, {"Δήλωση θεωρητικών B: νέα δημιουργία"}},
        {"one declaration without a category",
         24,
         24,
         2,
         {theory("", "current"), practice("", "none")},
         {"Δήλωση θεωρητικών: βεβαίωση", "Δήλωση πρακτικών: δημιουργία"}},
        {"two protocols at different steps",
         48,
         48,
         10,
         {theory("B", "uploaded"), theory("A1", "current"), practice("B", "certified"), practice("A1", "stale")},
         {"Δήλωση θεωρητικών A1: βεβαίωση", "Δήλωση πρακτικών B: ανέβασμα στον μαθητή",
          "Δήλωση πρακτικών A1: νέα δημιουργία"}},
        {"everything uploaded", 24, 24, 12, {theory("B", "uploaded"), practice("B", "uploaded")}, {}},
        {"an unknown state counts as not written",
         24,
         24,
         0,
         {theory("B", "strange")},
         {"Δήλωση θεωρητικών B: δημιουργία"}},
        {"no rows and no declarations", 0, 0, 0, {}, {}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterSummary summary;
        summary.theory_dated = c.theory_dated;
        summary.theory_required = c.theory_required;
        summary.practice_hours = c.practice_hours;
        summary.declarations = c.declarations;
        EXPECT_EQ(texts(summary), c.steps);
        // The single-step text has to agree with the head of the full list, and with no steps it
        // is a fixed phrase rather than an empty text.
        EXPECT_EQ(register_next_step_text(summary), c.steps.empty() ? "Τίποτα δεν εκκρεμεί" : c.steps.front());
    }
}

TEST(RegisterNextSteps, CarryTheDeclarationTheyConcern) {
    RegisterSummary summary;
    summary.theory_dated = 10;
    summary.theory_required = 12;
    summary.declarations = {theory("B", "current"), practice("A1", "none")};
    using Kind = RegisterStep::Kind;
    // The dates step concerns no single declaration, so its type and category are empty and it
    // alone carries a count, 12 - 10 = 2. Practice is still at its lessons because practice_hours
    // was left unset.
    const std::vector<RegisterStep> expected = {
        {Kind::TheoryDates, "", "", 2},
        {Kind::Certify, "theory", "B", 0},
        {Kind::PracticeLessons, "practice", "A1", 0},
    };
    EXPECT_EQ(register_next_steps(summary), expected);
}
