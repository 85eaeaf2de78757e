#pragma once

// What the processing benchmarks share: timing one of our jobs, or a command a user would run instead, with its
// peak memory.

#include <JuceHeader.h>

#include <chrono>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_jobs
{
    struct Run
    {
        double seconds = -1.0;
        double peakMB = 0.0;
        bool ok = false;
    };

    inline double now()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    /** Runs one of our jobs in a child process, so that each peak memory figure is its own. */
    inline Run runOurs (const std::function<bool()>& job)
    {
        int fds[2];

        if (pipe (fds) != 0)
            return {};

        const auto pid = fork();

        if (pid == 0)
        {
            close (fds[0]);
            Run run;
            const auto start = now();
            run.ok = job();
            run.seconds = now() - start;
            rusage usage {};
            getrusage (RUSAGE_SELF, &usage);
            run.peakMB = (double) usage.ru_maxrss / 1024.0;
            [[maybe_unused]] auto written = write (fds[1], &run, sizeof (run));
            _exit (0);
        }

        close (fds[1]);
        Run run;

        if (read (fds[0], &run, sizeof (run)) != (ssize_t) sizeof (run))
            run = {};

        close (fds[0]);
        waitpid (pid, nullptr, 0);
        return run;
    }

    /** Runs a command (through the shell), timing it and taking its peak memory. */
    inline Run runTheirs (const juce::String& command)
    {
        const auto start = now();
        const auto pid = fork();

        if (pid == 0)
        {
            execl ("/bin/sh", "sh", "-c", (command + " >/dev/null 2>&1").toRawUTF8(), (char*) nullptr);
            _exit (127);
        }

        int status = 0;
        rusage usage {};
        wait4 (pid, &status, 0, &usage);
        Run run;
        run.seconds = now() - start;
        run.peakMB = (double) usage.ru_maxrss / 1024.0;
        run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return run;
    }
}
