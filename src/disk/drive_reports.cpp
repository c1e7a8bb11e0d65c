#include "drive_reports.h"

#include "drive_source.h"

#include <algorithm>
#include <mutex>

// One report's calls on the drive's thread, and what they have found so far.
struct DriveReports::Gathering {
    std::string letter;
    bool pastBudget = false; // the window's thread's own

    void Came(const DriveFacts &found)
    {
        std::lock_guard lock(mutex);
        facts = found;
    }
    DriveFacts Found()
    {
        std::lock_guard lock(mutex);
        return facts;
    }

private:
    std::mutex mutex;
    DriveFacts facts;
};

DriveReports::DriveReports(DriveSource &source, WindowThread &ui, Show show)
    : DriveReports(source, ui, std::move(show), Options())
{
}

DriveReports::DriveReports(DriveSource &source, WindowThread &ui, Show show, Options options)
    : m_source(source), m_show(std::move(show)), m_options(options), m_work(ui, options.wait)
{
}

DriveReports::~DriveReports() = default;

void DriveReports::Report(const std::string &letter)
{
    if (m_pending && m_pending->letter == letter)
        return;          // its facts are on their way
    m_pending = nullptr; // whatever comes for another letter is not shown any more

    if (m_work.Busy(letter)) {
        const auto last = m_last.find(letter);
        if (last != m_last.end() && !last->second->pastBudget) {
            m_pending = last->second; // asked before and left: its facts come all the same
            return;
        }
        // Stuck: what its calls have found, at once.
        m_show(letter, last != m_last.end() ? last->second->Found() : DriveFacts());
        return;
    }

    auto gathering = std::make_shared<Gathering>();
    gathering->letter = letter;
    m_last[letter] = gathering;
    m_pending = gathering;

    // Made here, where it never waits; its calls are made on the drive's thread, and those that
    // never wait, where the source has them, here.
    auto calls = std::make_shared<DriveCalls>();
    calls->fileSystem = m_source.CreateFileSystemObject();
    const auto came = [raw = gathering.get()](const DriveFacts &found) { raw->Came(found); };
    const auto started = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait = m_options.wait;
    if (m_source.ResolvesAtOnce()) {
        ResolveDrive(*calls, letter, came);
        // No hop to another thread when the facts come within the wait (or none are to come).
        if (!calls->drive || !calls->facts.type ||
            calls->drive->FactsReady(started + m_options.wait)) {
            ReadDriveFacts(*calls, came);
            Deliver(gathering);
            return;
        }
        // What is left of the wait: none, when the drive waited for its facts.
        wait = std::max(m_options.wait - std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - started),
                        std::chrono::milliseconds(0));
    }
    auto work = [calls, gathering, came] {
        if (!calls->resolved)
            ResolveDrive(*calls, gathering->letter, came);
        ReadDriveFacts(*calls, came);
    };
    switch (m_work.Run(
        letter, std::move(work), [this, gathering] { Ended(gathering); }, wait)) {
    case BackgroundWork::Start::Done:
        return; // shown already
    case BackgroundWork::Start::Later: {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        m_work.After(std::max(m_options.budget - spent, std::chrono::milliseconds(0)),
                     [this, gathering] { BudgetEnded(gathering); });
        return;
    }
    case BackgroundWork::Start::Busy:
    case BackgroundWork::Start::Failed:
        // Nothing ran: nothing is known of the drive.
        Deliver(gathering);
        return;
    }
}

void DriveReports::Ended(const std::shared_ptr<Gathering> &gathering)
{
    if (m_pending == gathering)
        Deliver(gathering);
}

void DriveReports::BudgetEnded(const std::shared_ptr<Gathering> &gathering)
{
    gathering->pastBudget = true;
    if (m_pending == gathering)
        Deliver(gathering);
}

void DriveReports::Deliver(const std::shared_ptr<Gathering> &gathering)
{
    m_pending = nullptr;
    m_show(gathering->letter, gathering->Found());
}
