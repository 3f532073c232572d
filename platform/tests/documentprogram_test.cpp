/*
 * Drives saveGuardedDocument through scripted cases. The write callback hands back one prepared
 * GuardedWriteResult per call and records the OnChange it was given. ScopedFakes gives its answer
 * to any alert and collects the alerts shown and the lines logged. Each case then checks whether
 * the save reported success, the order of the writes and the titles of the alerts.
 */
#include "platform/fakes/fakes.h"
#include "platform/qt/documentprogram.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only a plain failure, neither written nor changed elsewhere, carries an error, and that text is
// what the failure alert must show as its message.
platform::GuardedWriteResult written(bool ok, bool changedElsewhere = false) {
    platform::GuardedWriteResult r;
    r.ok = ok;
    r.changedElsewhere = changedElsewhere;
    if (!ok && !changedElsewhere)
        r.error = QStringLiteral("The disk is full.");
    return r;
}

} // namespace

// A save runs the write once; a file changed by another program asks first and writes over it
// only on "Save Anyway"; a failure is shown with its reason.
TEST(SaveGuardedDocument, AsksBeforeOverwritingAndShowsFailures) {
    using platform::OnChange;
    struct Case {
        const char* name;
        std::vector<platform::GuardedWriteResult> results; // one for each write, in turn
        int answer;                                        // to the question, when asked
        bool saved;
        std::vector<OnChange> writes;
        QStringList titles; // of the alerts shown
    };
    const QString changed =
        QStringLiteral("The document “Loan” was changed by another program since you opened it.");
    const QString failed = QStringLiteral("The document could not be saved.");
    const std::vector<Case> cases{
        {"written", {written(true)}, 0, true, {OnChange::Keep}, {}},
        {"save anyway",
         {written(false, true), written(true)},
         0,
         true,
         {OnChange::Keep, OnChange::Overwrite},
         {changed}},
        {"cancelled", {written(false, true)}, 1, false, {OnChange::Keep}, {changed}},
        {"failed", {written(false)}, 0, false, {OnChange::Keep}, {failed}},
        {"failed after asking",
         {written(false, true), written(false)},
         0,
         false,
         {OnChange::Keep, OnChange::Overwrite},
         {changed, failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fakes::ScopedFakes fakes;
        fakes.alerts.answers = {c.answer};
        std::vector<OnChange> writes;
        const bool saved =
            platform::saveGuardedDocument(nullptr, QStringLiteral("Loan"), [&](OnChange onChange) {
                writes.push_back(onChange);
                // at() throws once the save writes more often than the case has results, so an
                // extra write fails the case instead of reading past the vector.
                return c.results.at(writes.size() - 1);
            });
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(writes, c.writes);
        QStringList titles;
        for (const platform::Alert& a : fakes.alerts.shown)
            titles << a.title;
        EXPECT_EQ(titles, c.titles);
        if (!fakes.alerts.shown.empty() && fakes.alerts.shown.front().title == changed) {
            EXPECT_EQ(fakes.alerts.shown.front().buttons, (QStringList{"Save Anyway", "Cancel"}));
        }
        // Where a failure is shown it comes last, after any question, and exactly one log line
        // goes with it.
        if (c.titles.contains(failed)) {
            EXPECT_EQ(fakes.alerts.shown.back().message, QStringLiteral("The disk is full."));
            EXPECT_EQ(fakes.log.lines.size(), 1);
        }
    }
}
