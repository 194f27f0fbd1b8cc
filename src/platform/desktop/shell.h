#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace desktop {

// What a program run with administrator rights gave back.
struct ElevatedRun
{
    bool started = false;  // false: not found, refused, or the user declined the elevation
    bool finished = false; // false: the application ended before the program did
    int exitCode = -1;
};

// Every request the module makes of the desktop (open, print, elevated run) goes through the
// installed shell: the system's by default, a recording one in tests.
class Shell
{
public:
    virtual ~Shell() = default;
    // True when the desktop took the request.
    virtual bool open(const QString& file) = 0;
    virtual bool print(const QString& file) = 0;
    // Prints the file on the named printer (empty: the default one), `copies` times.
    virtual bool printOn(const QString& file, const QString& printer, int copies) = 0;
    // Jobs waiting at the printer (empty: every printer's); 0 when it cannot be told.
    virtual int queuedJobs(const QString& printer) = 0;
    // Waits for the program's end while the window stays alive.
    virtual ElevatedRun runElevated(const QString& program, const QStringList& arguments) = 0;
};

Shell& shell();
void setShell(Shell* shell); // nullptr: the system's shell again

// Open: the desktop's handler for the file (QDesktopServices). Print: the print command "lp" with
// the file as its own argument ("-d" the printer, "-n" the copies when given). Jobs: the lines of
// "lpstat -o". Elevated: "pkexec" with the program and its arguments. Nothing ever passes through
// a command interpreter.
class SystemShell : public Shell
{
public:
    bool open(const QString& file) override;
    bool print(const QString& file) override;
    bool printOn(const QString& file, const QString& printer, int copies) override;
    int queuedJobs(const QString& printer) override;
    ElevatedRun runElevated(const QString& program, const QStringList& arguments) override;
};

// Records every request while it lives, answering from its public settings; installs itself and
// puts the previous shell back when it goes.
class RecordingShell : public Shell
{
public:
    enum class Kind { Open, Print, RunElevated, QueuedJobs };
    struct Call
    {
        Kind kind;
        QString file; // the file, the program of an elevated run, or the printer asked about
        QStringList arguments; // a print's printer and copies
    };

    RecordingShell();
    ~RecordingShell() override;
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    bool open(const QString& file) override;
    bool print(const QString& file) override;
    bool printOn(const QString& file, const QString& printer, int copies) override;
    int queuedJobs(const QString& printer) override;
    ElevatedRun runElevated(const QString& program, const QStringList& arguments) override;

    const std::vector<Call>& calls() const { return m_calls; }

    bool openResult = true;
    bool printResult = true;
    // The answers of queuedJobs, in turn; 0 once they are used up.
    std::deque<int> jobCounts;
    ElevatedRun elevatedResult{true, true, 0};

private:
    Shell* m_previous;
    std::vector<Call> m_calls;
};

} // namespace desktop
