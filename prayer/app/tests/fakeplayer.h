// A sound player for tests: records what it was asked to play and at what volume.
#pragma once

#include "prayer/app/monitor.h"

#include <QStringList>

namespace salatrix::testing {

struct FakePlayer : SoundPlayer {
    QStringList started;
    int volume = -1;
    bool playing = false;
    bool refuse = false;
    bool start(const QString& path, int v) override {
        if (refuse)
            return false;
        started << path;
        volume = v;
        playing = true;
        return true;
    }
    bool isPlaying() const override { return playing; }
    void stop() override { playing = false; }
};

} // namespace salatrix::testing
