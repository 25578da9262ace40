// The main of the benchmarks that drive a shown strip (offscreen): the
// application, the strip with the keyboard focus, then every benchmark.
#pragma once

#include "window/frmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

inline int runStripBenchmarks(int argc, char** argv, std::unique_ptr<frmMain>& form)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The documents typed into are journalled: into a folder of the run's
    // own, not the user's state folder, as are the settings.
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    form = std::make_unique<frmMain>();
    form->show();
    form->txtMain->setFocus();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    return 0;
}
