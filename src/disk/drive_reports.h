#pragma once

#include "background_work.h"
#include "drive_report.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class DriveSource;
class WindowThread;

// The drive reports of a window, which never wait long for a drive. A report's calls are made
// on a thread of their own (BackgroundWork), and the window's thread waits for the facts a short
// while (50 ms) and otherwise goes on; where the source resolves a letter without waiting, the
// window's thread makes those calls itself and waits the same while for the rest
// (DriveObject::FactsReady), so a drive that answers at once costs no other thread. Facts that
// come later, within the report's budget (500 ms from its start), are shown then; when the budget
// runs out first, the report shows what had come by then, which for a drive that stopped
// answering gives the report's failure texts.
//
// Only the letter asked for last is shown: a report for a letter the window has left is dropped.
// A letter whose report is still on its way is not asked again; its report answers for both.
// A drive whose calls are still running past a budget is stuck: a report on it starts nothing
// and shows at once what those calls have found, so a drive that hangs costs the later reports
// nothing until it answers again.
class DriveReports
{
public:
    struct Options {
        std::chrono::milliseconds wait = BackgroundWork::kWait;
        std::chrono::milliseconds budget{500};
    };
    // Called on the window's thread with the facts of a report on `letter`.
    using Show = std::function<void(const std::string &letter, const DriveFacts &facts)>;

    // Everything runs on the thread that makes the object, but the drives' calls. The source
    // and `ui` must outlive it; the calls still running when it goes end on their own.
    DriveReports(DriveSource &source, WindowThread &ui, Show show);
    DriveReports(DriveSource &source, WindowThread &ui, Show show, Options options);
    ~DriveReports();
    DriveReports(const DriveReports &) = delete;
    DriveReports &operator=(const DriveReports &) = delete;

    // Reports on `letter` (one upper-case letter): Show is called before this returns when the
    // facts come within the wait (or the drive is stuck), otherwise later.
    void Report(const std::string &letter);

    // A report asked for whose facts have not been shown yet.
    bool Pending() const { return m_pending != nullptr; }
    // Drives whose calls are still running, stuck ones included.
    int Running() const { return m_work.Running(); }

private:
    struct Gathering;
    void Ended(const std::shared_ptr<Gathering> &gathering);
    void BudgetEnded(const std::shared_ptr<Gathering> &gathering);
    void Deliver(const std::shared_ptr<Gathering> &gathering);

    DriveSource &m_source;
    Show m_show;
    Options m_options;
    std::map<std::string, std::shared_ptr<Gathering>> m_last; // by letter: the last one started
    std::shared_ptr<Gathering> m_pending; // the report asked for last, until it is shown
    BackgroundWork m_work; // last: gone first, so nothing it runs later finds the rest gone
};
