#pragma once

#include <QFile>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// What every benchmark prints beside its figures: the machine it ran on (cores it may use, the
// load at the time) and, for each figure, the median of its runs with their spread and how
// many of them ran while the machine was busy. A figure taken on a busy machine is only
// compared with one taken in the same run, as a ratio.
namespace BenchFigures {

constexpr int minimumRuns = 7;

struct Load {
    double one = 0, five = 0, fifteen = 0;
};

// The load averages from /proc/loadavg (zeros where it cannot be read).
inline Load machineLoad()
{
    Load load;
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load.one, &load.five, &load.fifteen) != 3)
            load = {};
        std::fclose(file);
    }
    return load;
}

// The cores this process may run on (taskset narrows them).
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return int(sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&set);
}

inline int onlineCores()
{
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}

// Busy: more runnable work over the last minute than half the machine's cores, so the measured
// process shares its cores with others at times.
inline bool isBusy(const Load &load)
{
    return load.one > 0.5 * onlineCores();
}

inline std::string describe(const Load &load)
{
    char text[96];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f%s", load.one, load.five, load.fifteen,
                  isBusy(load) ? " (busy)" : "");
    return text;
}

// One line naming the benchmark, its cores and the load now.
inline void printMachine(const char *bench)
{
    std::printf("%s: %d of %d cores usable, %s\n", bench, usableCores(), onlineCores(),
                describe(machineLoad()).c_str());
    std::fflush(stdout);
}

// The runs of one figure, each with the load at its start.
class Series {
public:
    void add(double value) { add(value, machineLoad()); }
    void add(double value, const Load &load)
    {
        m_values.push_back(value);
        m_busy += isBusy(load) ? 1 : 0;
        m_loadSum += load.one;
    }

    bool empty() const { return m_values.empty(); }
    size_t runs() const { return m_values.size(); }
    int busyRuns() const { return m_busy; }
    double meanLoad() const { return m_values.empty() ? 0 : m_loadSum / double(m_values.size()); }

    double median() const
    {
        if (m_values.empty())
            return 0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double min() const
    {
        return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
    }
    double max() const
    {
        return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
    }

    // "median 12.3 ms (min 11.0, max 15.2; 7 runs, 2 busy, load 3.10)"
    std::string text(const char *unit, int decimals = 1) const
    {
        char out[160];
        std::snprintf(out, sizeof out,
                      "median %.*f %s (min %.*f, max %.*f; %zu runs, %d busy, load %.2f)", decimals,
                      median(), unit, decimals, min(), decimals, max(), runs(), busyRuns(),
                      meanLoad());
        return out;
    }

private:
    std::vector<double> m_values;
    int m_busy = 0;
    double m_loadSum = 0;
};

// "under load" or "quiet", for a summary line over a figure's runs.
inline std::string loadVerdict(const Series &series)
{
    char out[64];
    if (series.busyRuns() == 0)
        std::snprintf(out, sizeof out, "all runs quiet");
    else
        std::snprintf(out, sizeof out, "%d of %zu runs under load", series.busyRuns(),
                      series.runs());
    return out;
}

// Resident memory of this process in MiB, from the kernel.
inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &row : status.readAll().split('\n')) {
        if (row.startsWith("VmRSS:"))
            return row.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace BenchFigures
