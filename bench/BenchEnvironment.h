#pragma once

#include "BenchFigures.h"
#include "BenchStandin.h"
#include "app/AppEnvironment.h"
#include "platform/HeapMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>

// What a view benchmark's process needs before and after its QApplication: throw-away XDG
// folders, the headless software renderer unless told otherwise, the program's own settings,
// output that shows up line by line, a first line naming the cores and the load, and a
// stand-in backend of its own on a free port, where every address the benchmark has not set
// points (never the built-in port, where another program may listen).
class BenchEnvironment {
public:
    BenchEnvironment()
    {
        HeapMemory::keepLargeBlocksMapped(); // as the program does first
        // The runtime folder too: the temporary folder is its owner's alone, as Qt wants it.
        for (const char *var : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            qputenv(var, QFile::encodeName(m_xdg.path()));
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        AppEnvironment::configureProcessEnvironment();
    }

    BenchStandin &standin() { return m_standin; }

    // Once the application object exists (the stand-in's thread runs an event loop), before
    // anything reads the deployment's addresses.
    void applicationCreated()
    {
        if (!m_standin.start())
            qFatal("the stand-in cannot listen");
        m_standin.aimDeployment();
        AppEnvironment::configureApplication();
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        BenchFigures::printMachine(program_invocation_short_name);
    }

    // `bench_X [runs] [only]`: how many runs (default 3), and the rows whose name holds `only`.
    struct Rows {
        int runs = 3;
        QString only;
        bool wanted(const QString &name) const { return name.contains(only); }
    };
    static Rows rowsAsked(int argc, char **argv)
    {
        Rows rows;
        if (argc > 1)
            rows.runs = qMax(1, QString::fromLocal8Bit(argv[1]).toInt());
        if (argc > 2)
            rows.only = QString::fromLocal8Bit(argv[2]);
        return rows;
    }

private:
    QTemporaryDir m_xdg;
    BenchStandin m_standin;
};
