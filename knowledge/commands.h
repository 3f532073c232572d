// The command-line subcommands of Lorestash, on the same core as the windows:
//   list [--category NAME] [--search TEXT]
//   show ID
//   add --category C --topic T --body B [--version V] [--url U] [--file PATH]
//   remove ID
//   backups                      the kept knowledge bases, newest first
//   restore BACKUP               puts a kept knowledge base back
//   recover                      keeps what can be read of a damaged knowledge base
// Each takes --data-folder PATH in place of the loadAndSavePath preference. Exit codes: 0 done,
// 1 refused or failed (the reason on the error stream), 2 a usage error.
#pragma once

#include "platform/commandline.h"

#include <QStringList>
#include <vector>

namespace platform {
class PreferencesStore;
}

namespace lorestash {

struct CommandContext {
    platform::PreferencesStore& prefs;
    platform::CommandStream& out;
    platform::CommandStream& err;
};

// The subcommands above, each with the user's preferences.
std::vector<platform::Subcommand> subcommands();

int runList(const QStringList& args, CommandContext& context);
int runShow(const QStringList& args, CommandContext& context);
int runAdd(const QStringList& args, CommandContext& context);
int runRemove(const QStringList& args, CommandContext& context);
int runBackups(const QStringList& args, CommandContext& context);
int runRestore(const QStringList& args, CommandContext& context);
int runRecover(const QStringList& args, CommandContext& context);

} // namespace lorestash
