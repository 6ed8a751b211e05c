// Every sound the game loads: nine effects and two music tracks.
#pragma once
#include <vector>

#include "tools/assetgen/audio.h"

namespace assetgen {

std::vector<SoundAsset> MakeSounds();

// The effects, one function each (mono, at SampleRate).
Clip CancelEffect();
Clip CursorEffect();
Clip DecideEffect();
Clip CrystalEffect();
Clip SignalEffect();
Clip AlarmEffect();
Clip WhistleEffect();
Clip FanfareEffect();
Clip EventEffect();

}  // namespace assetgen
