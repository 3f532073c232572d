// Parts of a program built as modules of their own (MODULE libraries lib<name>.so, beside the
// suite's private libraries) and loaded the first time they are needed: code that brings large
// libraries with it (the web engine, the desktop's address books), which a program that linked
// them would load before its first window. A module's static initialisers hand what it provides
// to the program; a test that links the module's code in has it already and loads nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Loads the module named (for example "carddrop_eds"). True when it is loaded (or was); false,
// with the reason in *error, when it is missing or does not load. Safe from any thread.
bool loadModule(const QString& name, QString* error = nullptr);

// Where loadModule looks for lib<name>.so: the suite's private library folder beside the
// program's bin/ folder (installed), and lib/ beside it (the build tree).
QStringList moduleCandidates(const QString& name);

} // namespace platform
