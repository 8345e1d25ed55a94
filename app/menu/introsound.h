#pragma once
// The intro video's sound buffer over a buffer of the sound device, installed as the video
// streamer's sink at start-up when sound is on.

namespace zq {

// Installs the sink factory (nothing plays while sound is switched off or headless).
void InstallIntroSoundSink();

}  // namespace zq
