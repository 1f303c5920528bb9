// The GUI application the document targets need, started once per fuzzing process.
#pragma once

#include "fuzz/fuzzinput.h"

#include <QGuiApplication>

#include <memory>

namespace fuzz {

// One application for the whole run, on the offscreen platform, so no display is needed.
inline void startGuiApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    silenceQtWarnings();
    static int argc = 1;
    static char name[] = "sorbek-fuzz";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace fuzz
